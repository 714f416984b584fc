/*
 * Keeps a bounded log of incoming requests as JSON, shared across threads. record turns one
 * request into an entry of method, host, path, raw query, client headers, form fields and uploaded
 * files, then appends it under the mutex, dropping the oldest once kMaxEntries are held. entries
 * returns a copy and clear empties the log, both under the same mutex.
 */
#include "RequestLog.h"

#include "FormFields.h"

#include <httplib.h>

#include <QJsonObject>

namespace vexlo::sandbox {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The HTTP library files the socket's addresses among the headers; the client never sent them.
bool isConnectionInfo(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

void RequestLog::record(const httplib::Request& req, const std::string& host) {
    QJsonObject headers;
    for (const auto& [name, value] : req.headers) {
        if (isConnectionInfo(name))
            continue;
        // Repeated headers are folded the way HTTP allows; names keep the case the client sent.
        const QString key = text(name);
        // Two "Accept" headers "a" and "b" become "a, b"; an earlier empty value is replaced
        // rather than joined.
        const QString previous = headers.value(key).toString();
        headers.insert(key, previous.isEmpty() ? text(value) : previous + QStringLiteral(", ") + text(value));
    }
    QJsonObject form;
    for (const auto& [name, value] : FormFields::form(req))
        form.insert(text(name), text(value));
    QJsonArray files;
    for (const auto& [name, part] : req.files) {
        // Parts without a filename are not listed here, and only a file's size is kept, never its
        // content.
        if (!part.filename.empty()) {
            files.append(QJsonObject{{QStringLiteral("name"), text(name)},
                                     {QStringLiteral("filename"), text(part.filename)},
                                     {QStringLiteral("contentType"), text(part.content_type)},
                                     {QStringLiteral("size"), qint64(part.content.size())}});
        }
    }
    // The entry is built before the lock is taken, so converting one request never holds up
    // another thread.
    const QJsonObject entry{{QStringLiteral("method"), text(req.method)},
                            {QStringLiteral("host"), text(host)},
                            {QStringLiteral("path"), text(req.path)},
                            {QStringLiteral("query"), text(FormFields::rawQuery(req))},
                            {QStringLiteral("headers"), headers},
                            {QStringLiteral("form"), form},
                            {QStringLiteral("files"), files}};
    std::lock_guard lock(m_mutex);
    // Once full, each new entry pushes out the oldest, so the log always ends with the most recent
    // requests.
    if (m_entries.size() >= kMaxEntries)
        m_entries.removeFirst();
    m_entries.append(entry);
}

QJsonArray RequestLog::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void RequestLog::clear() {
    std::lock_guard lock(m_mutex);
    m_entries = QJsonArray();
}

} // namespace vexlo::sandbox
