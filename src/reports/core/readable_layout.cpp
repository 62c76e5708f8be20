/*
 * Computes the numbers that a filled workbook's formulas would show, widens columns so those
 * numbers fit, and changes fit-to-page printing so text is not shrunk below a readable size.
 * Evaluator parses each formula by recursive descent after removing its blanks. It caches each
 * cell's result and marks cells whose formulas are still being worked out, so a circular reference
 * becomes an error and not endless recursion. MakeReadable first turns plain decimal formats into
 * grouped ones, then for each sheet with content measures widths with ShownLength in
 * widenForNumbers and hands the resulting extent to readablePages. ComputedNumber gives the value
 * of one cell with a fresh evaluator.
 */
#include "reports/core/readable_layout.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <variant>

namespace tolvan {
namespace {

// --- formulas computed from the filled cells -------------------------------------------

struct FormulaError {};
using Value = std::variant<double, QString, FormulaError>;

bool isNumber(const Value& v) { return std::holds_alternative<double>(v); }

// Arithmetic reads a text that is a number as that number; any other text is #VALUE!.
std::optional<double> arithmetic(const Value& v) {
    if (const double* n = std::get_if<double>(&v))
        return *n;
    // Text is read as a number after trimming: " 12 " is 12 and a blank text is 0, while "abc" or
    // an error gives no number, which callers turn into #VALUE!.
    if (const QString* s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return 0.0;
        bool ok = false;
        const double n = s->trimmed().toDouble(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// One evaluator serves one sheet of a workbook it only reads; its cache lasts as long as the
// evaluator, so each formula is computed at most once however often it is referenced.
class Evaluator {
public:
    Evaluator(const xls::Workbook& book, int sheet) : m_book(book), m_sheet(sheet) {}

    // A cell nothing was written in (ranges pass over it, as over texts).
    bool isBlank(int row, int column) const {
        const xls::CellValue c = m_book.cell(m_sheet, row, column);
        return c.type == xls::CellValue::Type::Empty && !c.isFormula;
    }

    // An empty cell counts as 0 and a boolean as its number; only formula cells reach the parser.
    Value cellValue(int row, int column) {
        const xls::CellValue c = m_book.cell(m_sheet, row, column);
        if (!c.isFormula) {
            switch (c.type) {
                case xls::CellValue::Type::Empty:
                    return 0.0;
                case xls::CellValue::Type::Number:
                case xls::CellValue::Type::Bool:
                    return c.number;
                case xls::CellValue::Type::Text:
                    return c.text;
                case xls::CellValue::Type::Error:
                    return FormulaError{};
            }
        }
        // The column sits in the low 8 bits: row 3, column 2 gives 3 * 256 + 2 = 770.
        const qint64 key = (qint64(row) << 8) | column;
        if (auto it = m_done.constFind(key); it != m_done.constEnd())
            return it.value();
        // The cell was reached again while its own formula was still being worked out.
        if (m_busy.contains(key))
            return FormulaError{};  // a circular reference
        m_busy.insert(key);
        // Blanks outside quoted texts mean nothing to the formulas computed here.
        QString text;
        bool quoted = false;
        // "=SUM( A1 , B2 )" becomes "=SUM(A1,B2)", while a blank inside "a b" is kept.
        for (QChar ch : c.formula) {
            if (ch == QLatin1Char('"'))
                quoted = !quoted;
            if (quoted || ch != QLatin1Char(' '))
                text += ch;
        }
        // Parsing begins at index 1, so the formula text's first character is never read.
        Parser p{this, text, 1};
        Value v = p.expression();
        // Text left over after a complete expression, such as a stray ")", makes the whole formula
        // an error.
        if (p.at < p.text.size())
            v = FormulaError{};
        // The cell leaves the busy set before its result is cached; errors are cached too, so a
        // cell in a cycle stays an error.
        m_busy.remove(key);
        m_done.insert(key, v);
        return v;
    }

private:
    // Zero-based, as the workbook addresses cells.
    struct Ref {
        int row = -1, column = -1;
    };

    // The precedence, from loosest to tightest, is comparison, "&", "+ -", "* /", "^", then unary
    // signs and primaries. Because a sign binds tighter than "^", -2^2 gives 4.
    struct Parser {
        Evaluator* ev;
        QString text;
        int at;

        QChar peek() const { return at < text.size() ? text[at] : QChar(); }
        bool take(QChar c) {
            if (peek() != c)
                return false;
            ++at;
            return true;
        }
        bool take(const QString& s) {
            if (text.mid(at, s.size()) != s)
                return false;
            at += int(s.size());
            return true;
        }

        // Only one comparison is taken; in "1<2<3" the text "<3" is left over and the formula
        // fails.
        Value expression() {
            Value left = concatenation();
            static const QStringList ops = {QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("<>"), QStringLiteral("="),
                                            QStringLiteral("<"), QStringLiteral(">")};
            // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
            for (const QString& op : ops) {
                if (!take(op))
                    continue;
                const Value right = concatenation();
                if (std::holds_alternative<FormulaError>(left) || std::holds_alternative<FormulaError>(right))
                    return FormulaError{};
                int cmp = 0;
                if (isNumber(left) && isNumber(right)) {
                    const double a = std::get<double>(left), b = std::get<double>(right);
                    cmp = a < b ? -1 : a > b ? 1 : 0;
                } else if (!isNumber(left) && !isNumber(right)) {
                    cmp = std::get<QString>(left).compare(std::get<QString>(right),
                                                          Qt::CaseInsensitive);
                } else {
                    // A number compared with a text is always smaller: 5 < "a" gives 1.
                    cmp = isNumber(left) ? -1 : 1;  // numbers sort before texts
                }
                const bool r = op == QLatin1String("=")    ? cmp == 0
                               : op == QLatin1String("<>") ? cmp != 0
                               : op == QLatin1String("<")  ? cmp < 0
                               : op == QLatin1String(">")  ? cmp > 0
                               : op == QLatin1String("<=") ? cmp <= 0
                                                           : cmp >= 0;
                return r ? 1.0 : 0.0;
            }
            return left;
        }

        Value concatenation() {
            Value left = additive();
            while (take(QLatin1Char('&'))) {
                const Value right = additive();
                if (std::holds_alternative<FormulaError>(left) || std::holds_alternative<FormulaError>(right))
                    return FormulaError{};
                // Numbers are turned into text by QString::number, so 1.5 & "x" gives "1.5x".
                auto asText = [](const Value& v) {
                    return isNumber(v) ? QString::number(std::get<double>(v))
                                       : std::get<QString>(v);
                };
                left = asText(left) + asText(right);
            }
            return left;
        }

        // Applies the operators from left to right; both operands go through arithmetic, so "3"+2
        // gives 5, "a"+2 gives an error, and an error operand stops the chain.
        template <typename Next, typename Apply>
        Value binary(Next next, const QString& ops, Apply apply) {
            Value left = (this->*next)();
            while (at < text.size() && ops.contains(peek())) {
                const QChar op = text[at++];
                const Value right = (this->*next)();
                const auto a = arithmetic(left), b = arithmetic(right);
                if (!a || !b)
                    return FormulaError{};
                const std::optional<double> r = apply(op, *a, *b);
                if (!r)
                    return FormulaError{};
                left = *r;
            }
            return left;
        }

        Value additive() {
            return binary(&Parser::term, QStringLiteral("+-"),
                          [](QChar op, double a, double b) -> std::optional<double> {
                              return op == QLatin1Char('+') ? a + b : a - b;
                          });
        }
        Value term() {
            return binary(&Parser::power, QStringLiteral("*/"),
                          [](QChar op, double a, double b) -> std::optional<double> {
                              if (op == QLatin1Char('*'))
                                  return a * b;
                              // Division by zero gives an error rather than an infinity.
                              if (b == 0)
                                  return std::nullopt;
                              return a / b;
                          });
        }
        // Being left-associative, 2^3^2 gives (2^3)^2 = 64.
        Value power() {
            return binary(&Parser::unary, QStringLiteral("^"),
                          [](QChar, double a, double b) -> std::optional<double> {
                              return std::pow(a, b);
                          });
        }
        Value unary() {
            if (take(QLatin1Char('-'))) {
                const auto v = arithmetic(unary());
                return v ? Value(-*v) : Value(FormulaError{});
            }
            if (take(QLatin1Char('+')))
                return unary();
            return primary();
        }

        // Reads an optional "$", up to three ASCII letters as a base-26 column, another optional
        // "$", then a row: "AB12" gives column 28 and row 12, stored as {11, 27}. Without letters
        // or digits, with row 0, or when followed by "(" (a function name) or "!" (a sheet name),
        // it rewinds and gives nothing.
        std::optional<Ref> reference() {
            const int start = at;
            take(QLatin1Char('$'));
            int column = 0, letters = 0;
            while (peek().isLetter() && peek().unicode() < 128 && letters < 3) {
                column = column * 26 + (peek().toUpper().unicode() - 'A' + 1);
                ++at;
                ++letters;
            }
            take(QLatin1Char('$'));
            int row = 0, digits = 0;
            while (peek().isDigit()) {
                row = row * 10 + peek().digitValue();
                ++at;
                ++digits;
            }
            if (letters == 0 || digits == 0 || row == 0 || peek() == QLatin1Char('(') ||
                peek() == QLatin1Char('!')) {
                at = start;
                return std::nullopt;
            }
            return Ref{row - 1, column - 1};
        }

        // One argument: a value, or the values of a range (SUM, MIN, MAX).
        bool argument(QList<Value>* values) {
            const int start = at;
            if (auto a = reference()) {
                if (take(QLatin1Char(':'))) {
                    const auto b = reference();
                    // A range whose second end is not a reference makes the whole function an
                    // error.
                    if (!b)
                        return false;
                    for (int r = std::min(a->row, b->row); r <= std::max(a->row, b->row); ++r)
                        for (int c = std::min(a->column, b->column);
                             c <= std::max(a->column, b->column); ++c) {
                            if (ev->isBlank(r, c))
                                continue;
                            const Value v = ev->cellValue(r, c);
                            if (!std::holds_alternative<QString>(v))
                                values->append(v);  // ranges pass over texts
                        }
                    return true;
                }
                // A lone reference is rewound so it can be parsed again as the start of an
                // expression such as A1+1.
                at = start;
            }
            values->append(expression());
            return true;
        }

        Value function(const QString& name) {
            QList<Value> args;
            // An empty argument list is allowed: SUM() gives 0.
            if (!take(QLatin1Char(')'))) {
                do {
                    if (!argument(&args))
                        return FormulaError{};
                } while (take(QLatin1Char(',')) || take(QLatin1Char(';')));
                if (!take(QLatin1Char(')')))
                    return FormulaError{};
            }
            // Any error argument fails the function except for IF, where only the chosen branch
            // matters: IF(1,5,1/0) gives 5.
            for (const Value& v : args)
                if (std::holds_alternative<FormulaError>(v) && name != QLatin1String("IF"))
                    return FormulaError{};
            // A missing argument counts as 0.
            auto number = [&](int i) { return arithmetic(args.value(i, 0.0)); };
            if (name == QLatin1String("SUM") || name == QLatin1String("MIN") ||
                name == QLatin1String("MAX")) {
                std::optional<double> r;
                for (const Value& v : args) {
                    const auto n = arithmetic(v);
                    if (!n)
                        return FormulaError{};
                    // The first value seeds the result; a text given directly rather than through
                    // a range must read as a number, so SUM("3") gives 3.
                    r = !r                                    ? *n
                        : name == QLatin1String("SUM") ? *r + *n
                        : name == QLatin1String("MIN") ? std::min(*r, *n)
                                                       : std::max(*r, *n);
                }
                return r.value_or(0.0);
            }
            if (name == QLatin1String("N"))
                return args.size() == 1 && isNumber(args[0]) ? args[0] : Value(0.0);
            if (name == QLatin1String("IF")) {
                if (args.isEmpty())
                    return FormulaError{};
                const auto cond = arithmetic(args[0]);
                if (!cond)
                    return FormulaError{};
                // Missing branches default to 1 when the condition is true and 0 when it is false.
                return *cond != 0 ? args.value(1, 1.0) : args.value(2, 0.0);
            }
            const auto x = number(0);
            if (!x)
                return FormulaError{};
            if (name == QLatin1String("INT"))
                return std::floor(*x);
            if (name == QLatin1String("ABS"))
                return std::fabs(*x);
            if (name == QLatin1String("ROUND")) {
                const auto digits = number(1);
                if (!digits)
                    return FormulaError{};
                // The digit count is truncated, so ROUND(2.345,1) gives 2.3 and ROUND(1234,-2)
                // gives round(12.34) / 0.01 = 1200.
                const double f = std::pow(10.0, std::trunc(*digits));
                return std::round(*x * f) / f;
            }
            return FormulaError{};  // a function the templates do not use
        }

        Value primary() {
            if (take(QLatin1Char('('))) {
                Value v = expression();
                return take(QLatin1Char(')')) ? v : Value(FormulaError{});
            }
            // A doubled quote stands for one quote, so "a""b" gives a"b; an unterminated text is
            // an error.
            if (take(QLatin1Char('"'))) {
                QString s;
                while (at < text.size()) {
                    if (text[at] == QLatin1Char('"')) {
                        if (at + 1 < text.size() && text[at + 1] == QLatin1Char('"')) {
                            s += QLatin1Char('"');
                            at += 2;
                            continue;
                        }
                        ++at;
                        return s;
                    }
                    s += text[at++];
                }
                return FormulaError{};
            }
            // Digits and dots are taken together, so "1.2.3" fails to convert and gives an error.
            if (peek().isDigit() || peek() == QLatin1Char('.')) {
                const int start = at;
                while (peek().isDigit() || peek() == QLatin1Char('.'))
                    ++at;
                if (peek() == QLatin1Char('E') || peek() == QLatin1Char('e')) {
                    ++at;
                    if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-'))
                        ++at;
                    while (peek().isDigit())
                        ++at;
                }
                bool ok = false;
                const double n = text.mid(start, at - start).toDouble(&ok);
                return ok ? Value(n) : Value(FormulaError{});
            }
            if (auto r = reference())
                return ev->cellValue(r->row, r->column);
            const int start = at;
            // Letters, digits and dots form a function name or a constant.
            while (peek().isLetter() || peek().isDigit() || peek() == QLatin1Char('.'))
                ++at;
            const QString name = text.mid(start, at - start).toUpper();
            if (name.isEmpty())
                return FormulaError{};
            if (take(QLatin1Char('(')))
                return function(name);
            if (name == QLatin1String("TRUE"))
                return 1.0;
            if (name == QLatin1String("FALSE"))
                return 0.0;
            return FormulaError{};  // a name, a reference to another sheet, ...
        }
    };

    const xls::Workbook& m_book;
    int m_sheet;
    // Finished results by cell key; m_busy holds the cells whose formulas are being worked out.
    QHash<qint64, Value> m_done;
    QSet<qint64> m_busy;
};

// Texts, errors, NaN and infinities (from ^, for example) all give no number.
std::optional<double> numberOf(Evaluator& ev, int row, int column) {
    const Value v = ev.cellValue(row, column);
    if (const double* n = std::get_if<double>(&v); n && std::isfinite(*n))
        return *n;
    return std::nullopt;
}

// --- widths and pages ---------------------------------------------------------------------

// Points a column of one character takes at 100 %, as the office programs lay it out.
constexpr double kPointsPerCharacter = 5.5;

// Sizes are in points (1/72 inch); any code other than these falls back to A4.
QSizeF paperPoints(int paperSize) {
    switch (paperSize) {
        case 8:
            return {841.9, 1190.6};  // A3
        case 1:
            return {612, 792};  // Letter
        default:
            return {595.3, 841.9};  // A4
    }
}

struct SheetExtent {
    int lastColumn = -1;      // the last column holding a value
    double smallestText = 0;  // points, of the first cells holding values
};

// Widens every column to its largest number as shown; answers what the page set-up needs.
SheetExtent widenForNumbers(xls::Workbook& book, int sheet, Evaluator& ev) {
    SheetExtent extent;
    int sampled = 0;
    // Widths here are in 1/256 of a character, the unit the workbook's column widths use.
    QHash<int, int> needed;  // column -> width (1/256 character)
    for (int row : book.rowsWithCells(sheet)) {
        for (int column : book.columnsWithCells(sheet, row)) {
            const xls::CellValue c = book.cell(sheet, row, column);
            // A formula's cached value may be an empty text (xlwt writes none): it counts.
            if (!c.isFormula &&
                (c.isEmpty() || (c.type == xls::CellValue::Type::Text && c.text.isEmpty())))
                continue;
            // Texts also extend lastColumn, although only numbers widen columns.
            extent.lastColumn = std::max(extent.lastColumn, column);
            double value = 0;
            if (c.isFormula) {
                // A formula that yields no number neither widens its column nor counts as a font
                // sample.
                const auto n = numberOf(ev, row, column);
                if (!n)
                    continue;
                value = *n;
            } else if (c.type == xls::CellValue::Type::Number) {
                value = c.number;
            } else if (sampled >= 2000) {
                continue;
            }
            const xls::CellStyle style = book.cellStyle(sheet, row, column);
            // fontHeight / 20 gives points, so 200 becomes 10 pt. Only the first 2000 cells with
            // values, texts and numbers alike, set smallestText.
            if (sampled < 2000) {  // the fonts of the first cells stand for the sheet's
                ++sampled;
                const double points = style.fontHeight / 20.0;
                extent.smallestText =
                    extent.smallestText == 0 ? points : std::min(extent.smallestText, points);
            }
            if (!c.isFormula && c.type != xls::CellValue::Type::Number)
                continue;
            // A date is measured as 10 characters, whatever its format.
            const int length = c.isDate ? 10 : ShownLength(value, style.numberFormat);
            const double scale = style.fontHeight / 200.0 * (style.bold ? 1.1 : 1.0);
            // Sizes are scaled to a 10-pt font, with 10 % more for bold. Nine characters at 10 pt,
            // not bold, give (9 + 1.3) * 256 = 2636.8, rounded up to 2637.
            const int width = int(std::ceil((length * scale + 1.3) * 256));
            needed[column] = std::max(needed.value(column), width);
        }
    }
    for (auto it = needed.constBegin(); it != needed.constEnd(); ++it) {
        const int current = book.columnWidth(sheet, it.key());
        // Columns are only ever widened, and hidden columns are never touched.
        if (book.isColumnHidden(sheet, it.key()) || current >= it.value())
            continue;
        // 255 characters is the widest column the xls format allows.
        book.setColumnWidth(sheet, it.key(), std::min(it.value(), 255 * 256));
    }
    return extent;
}

void readablePages(xls::Workbook& book, int sheet, const SheetExtent& extent) {
    xls::PageSetup page = book.pageSetup(sheet);
    const xls::PageSetup before = page;
    page.ownPageNumbers = false;  // numbered on from the sheet before

    // Only a sheet set to fit a number of pages wide is changed.
    if (page.fitToPages && page.fitWidth >= 1) {
        double characters = 0;
        for (int column = 0; column <= extent.lastColumn; ++column)
            characters += book.columnWidth(sheet, column) / 256.0;
        const QSizeF paper = paperPoints(page.paperSize);
        const double pageWidth = page.landscape ? paper.height() : paper.width();
        // Margins are in inches. An A4 portrait page with 0.7-inch side margins leaves 595.3 −
        // 100.8 = 494.5 points.
        const double printable = pageWidth - (page.leftMargin + page.rightMargin) * 72;
        const double content = characters * kPointsPerCharacter;
        const double smallest = extent.smallestText > 0 ? extent.smallestText : 10;
        // Never above 1, so a sheet whose smallest font is already below kMinimumPrintedPoints
        // still needs no enlargement; 10 pt is assumed when no font was sampled.
        const double minimumScale = std::min(1.0, kMinimumPrintedPoints / smallest);
        if (content > 0 && printable > 0 && printable / content < minimumScale) {
            // As many pages wide as keep the text readable, the rows as tall as they need.
            page.fitWidth = int(std::ceil(content * minimumScale * 1.05 / printable));
            page.fitHeight = 0;
        }
    }
    // The page set-up is written back only when one of the three changed fields actually differs.
    if (page.ownPageNumbers != before.ownPageNumbers || page.fitWidth != before.fitWidth ||
        page.fitHeight != before.fitHeight)
        book.setPageSetup(sheet, page);
}

}  // namespace

// "0.00" becomes "#,##0.00"; "0", "0.00%" and every other code stay as they are.
QString GroupedNumberFormat(const QString& code) {
    static const QRegularExpression decimals(QStringLiteral("^0\\.(0+)$"));
    const auto m = decimals.match(code);
    return m.hasMatch() ? QStringLiteral("#,##0.") + m.captured(1) : code;
}

// Only the first section, the one for positive numbers, is measured, and the result counts
// characters.
int ShownLength(double value, const QString& code) {
    const QString section = code.section(QLatin1Char(';'), 0, 0);
    // For General, "@" or an empty code, up to 10 significant digits are counted, capped at 11
    // characters: 1234.5 gives 6.
    if (section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ||
        section == QLatin1String("@"))
        return int(std::min<qsizetype>(QString::number(value, 'g', 10).size(), 11));
    int decimals = 0, literal = 0;
    bool afterPoint = false, quoted = false, grouped = false, percent = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            ++literal;
        } else if (c == QLatin1Char('\\')) {
            ++literal;
            ++i;
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint)
                ++decimals;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            grouped = true;
        } else if (c == QLatin1Char('%')) {
            percent = true;
            ++literal;
        } else if (c == QLatin1Char('[')) {
            // Bracketed parts such as colours or conditions add nothing to the length.
            while (i < section.size() && section[i] != QLatin1Char(']'))
                ++i;
        } else if (c != QLatin1Char('_') && c != QLatin1Char('*')) {
            ++literal;
        }
    }
    const double shown = std::fabs(percent ? value * 100 : value);
    const QString digits = QString::number(shown, 'f', decimals);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const qsizetype whole = point < 0 ? digits.size() : point;
    // For 12345.678 in "#,##0.00", the digits "12345.68" give 8 and the group separator adds (5 −
    // 1) / 3 = 1, so 9; a negative value adds 1 for its sign.
    int length = int(digits.size()) + literal + (value < 0 ? 1 : 0);
    if (grouped)
        length += int((whole - 1) / 3);
    return length;
}

std::optional<double> ComputedNumber(const xls::Workbook& book, int sheet, int row, int column) {
    // A fresh evaluator is used on each call, so nothing is cached between calls.
    Evaluator ev(book, sheet);
    return numberOf(ev, row, column);
}

void MakeReadable(xls::Workbook& book) {
    // Formats are grouped first, so the widths measured afterwards already include the separators.
    book.changeNumberFormats(GroupedNumberFormat);
    for (int sheet = 0; sheet < book.sheetCount(); ++sheet) {
        // A sheet with no used range and no cells is left alone.
        if (book.usedRange(sheet).empty() && book.rowsWithCells(sheet).isEmpty())
            continue;
        Evaluator ev(book, sheet);
        // Columns are widened first, because readablePages reads the widened widths.
        readablePages(book, sheet, widenForNumbers(book, sheet, ev));
    }
}

}  // namespace tolvan
