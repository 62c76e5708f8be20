/*
 * Moves an OLE2 compound file between raw bytes and a Container through libgsf. readContainer
 * walks the root's children in index order, copying each stream's bytes and keeping each storage
 * as a structured blob. writeContainer writes the entries back in the order they are held, so a
 * read followed by a write keeps names, order and class id. Both run initGsf first, and libgsf
 * objects are held in GPtr so that every return path drops its references.
 */
#include "platform/xls/container.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-structured-blob.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace tolvan::xls {

namespace {

// Deleter for libgsf and GLib objects: drops one reference, and does nothing for null.
struct Unref {
    void operator()(void* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

// libgsf reports damaged containers through GLib's log as well as through GError; the
// GError is what we show, the log would only repeat it on stderr.
void quietLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// call_once runs the library setup and the log handler once per process, even when two threads
// read or write at the same time.
void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        g_log_set_handler("libgsf:msole",
                          GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE
                                         | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG
                                         | G_LOG_LEVEL_CRITICAL),
                          quietLog, nullptr);
    });
}

// Takes ownership of err: its message, or fallback when there is none, is copied out before the
// error is freed.
QString takeError(GError* err, const char* fallback)
{
    QString text = err && err->message ? QString::fromUtf8(err->message) : QString::fromUtf8(fallback);
    if (err)
        g_error_free(err);
    return text;
}

}  // namespace

bool readContainer(const QByteArray& bytes, Container* out, QString* error)
{
    initGsf();
    // Cleared first, so a failure later leaves only the entries read before the failing one.
    out->entries.clear();
    out->classId.clear();
    // FALSE: the input does not free the buffer, which stays owned by bytes and outlives input
    // here.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()),
                                              bytes.size(), FALSE));
    if (!input) {
        *error = QStringLiteral("cannot read the bytes");
        return false;
    }
    GError* err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (!ole) {
        *error = QStringLiteral("not an OLE2 compound file (%1)")
                     .arg(takeError(err, "unknown container error"));
        return false;
    }
    // A container may open and still leave a GError behind; that error is freed unread.
    if (err)
        g_error_free(err);
    guint8 clsid[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), clsid))
        out->classId = QByteArray(reinterpret_cast<const char*>(clsid), 16);
    const int n = gsf_infile_num_children(ole.get());
    for (int i = 0; i < n; ++i) {
        ContainerEntry entry;
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        entry.name = QByteArray(name ? name : "");
        GPtr<GsfInput> child(gsf_infile_child_by_index(ole.get(), i));
        if (!child) {
            *error = QStringLiteral("container entry %1 cannot be read").arg(i);
            return false;
        }
        // A child can be an infile yet report a negative child count; only a non-negative count is
        // taken as a storage, and its whole subtree is read into one blob.
        const bool isStorage = GSF_IS_INFILE(child.get())
                               && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        if (isStorage) {
            GsfStructuredBlob* blob = gsf_structured_blob_read(child.get());
            if (!blob) {
                *error = QStringLiteral("container storage %1 cannot be read").arg(i);
                return false;
            }
            entry.storage = std::shared_ptr<void>(blob, Unref());
        } else {
            const gsf_off_t size = gsf_input_size(child.get());
            // Streams larger than 1 GiB (1 << 30 bytes), or with no known size, are refused before
            // any memory is given to them.
            if (size < 0 || size > (gsf_off_t(1) << 30)) {
                *error = QStringLiteral("container stream %1 has an impossible size").arg(i);
                return false;
            }
            entry.data.resize(qsizetype(size));
            if (size > 0
                && !gsf_input_read(child.get(), size, reinterpret_cast<guint8*>(entry.data.data()))) {
                *error = QStringLiteral("container stream \"%1\" is truncated")
                             .arg(QString::fromLatin1(entry.name));
                return false;
            }
        }
        out->entries.push_back(std::move(entry));
    }
    return true;
}

bool writeContainer(const Container& container, QByteArray* out, QString* error)
{
    initGsf();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    if (!ole) {
        *error = QStringLiteral("cannot create the OLE2 container");
        return false;
    }
    // Any other length, empty included, sets no class id.
    if (container.classId.size() == 16)
        gsf_outfile_msole_set_class_id(
            GSF_OUTFILE_MSOLE(ole.get()),
            reinterpret_cast<const guint8*>(container.classId.constData()));
    bool ok = true;
    for (const ContainerEntry& entry : container.entries) {
        if (entry.storage) {
            ok = gsf_structured_blob_write(static_cast<GsfStructuredBlob*>(entry.storage.get()),
                                           ole.get());
        } else {
            // One stream at a time: libgsf allows only one open large child.
            GPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), entry.name.constData(), FALSE));
            ok = child != nullptr;
            if (ok && !entry.data.isEmpty())
                ok = gsf_output_write(child.get(), entry.data.size(),
                                      reinterpret_cast<const guint8*>(entry.data.constData()));
            // The child is closed even after a failed write, and a failed close fails the entry as
            // well.
            if (child)
                ok = gsf_output_close(child.get()) && ok;
        }
        if (!ok) {
            *error = QStringLiteral("cannot write container entry \"%1\"")
                         .arg(QString::fromLatin1(entry.name));
            // The container is closed before returning on this path too; out is left untouched.
            gsf_output_close(GSF_OUTPUT(ole.get()));
            return false;
        }
    }
    if (!gsf_output_close(GSF_OUTPUT(ole.get()))) {
        *error = QStringLiteral("cannot finish the OLE2 container");
        return false;
    }
    // The bytes are copied into out before returning, because sink and its buffer are released
    // when the function ends.
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    const gsf_off_t size = gsf_output_size(sink.get());
    *out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    return true;
}

}  // namespace tolvan::xls
