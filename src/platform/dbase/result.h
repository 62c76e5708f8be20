#pragma once
// Errors as values for the dBase engine: every failure names the file and, where it
// applies, the byte offset in it, so a damaged table can be located with a hex viewer.

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace tolvan::dbase {

struct Error {
    QString file;         // full path, or a caller-given name for tables parsed from memory
    qint64 offset = -1;   // byte offset in the file; -1 when the error is not about one place
    QString message;      // Romanian, no diacritics, as the program shows it

    // "Contract.dbf, octetul 40: ..." or "Contract.dbf: ..." when there is no offset.
    QString text() const;
};

// Success or an Error. Use `if (!s) show(s.error().text())`.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error e) : m_error(std::move(e)) {}
    explicit operator bool() const { return !m_error; }
    bool ok() const { return !m_error; }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

// A value or an Error.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(Error e) : m_v(std::move(e)) {}
    explicit operator bool() const { return m_v.index() == 0; }
    bool ok() const { return m_v.index() == 0; }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(m_v); }
    Status status() const { return ok() ? Status() : Status(error()); }

private:
    std::variant<T, Error> m_v;
};

}  // namespace tolvan::dbase
