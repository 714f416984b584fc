/*
 * Finds the command that opens an address by reading the freedesktop files directly. commandFor
 * builds the type "x-scheme-handler/<scheme>" and reads every existing mimeapps.list in precedence
 * order. It tries each default ID first, then the added and declared IDs that no list removed.
 * Each ID goes through entryPath to a desktop entry file, and commandOf turns that file into an
 * argument list: it parses Exec with splitExec, expands field codes and resolves the program. The
 * helpers share no state and re-read the environment and files on every call.
 */
#include "SchemeHandler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <utility>

namespace vexlo::platform {
namespace {

using KeyFile = QHash<QString, QHash<QString, QString>>; // group -> key -> value

// Desktop entries, mimeapps.list and mimeinfo.cache share one shape: "[Group]" lines, then
// "key=value" lines; "#" starts a comment.
KeyFile readKeyFile(const QString& path) {
    KeyFile groups;
    QFile file(path);
    // A missing or unreadable file yields an empty map, which callers treat like a file without
    // the group they look for.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    while (!file.atEnd()) {
        // Each line is decoded as UTF-8 and trimmed, so indented headers and keys still match.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A header naming a group seen before adds to that group's keys rather than replacing
            // them.
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line with no '=' or with '=' first is dropped, as is a key line before any header;
        // "=x" gives equals 0 and is skipped.
        if (equals <= 0 || group.isEmpty())
            continue;
        auto& keys = groups[group];
        const QString key = line.left(equals).trimmed();
        // The first of a repeated key counts.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// Trims each item of a ';'-separated list and drops empty or blank ones: "a.desktop; ;b.desktop;"
// gives ["a.desktop", "b.desktop"].
QStringList listValue(const QString& value) {
    QStringList items;
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    return items;
}

// Splits the variable's colon-separated folders, or `fallback` when the variable is unset or
// empty.
QStringList dirsFrom(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    return (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts);
}

// Returns the variable's value, or `underHome` below the home folder when the variable is unset or
// empty.
QString homeDir(const char* variable, const QString& underHome) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + u'/' + underHome : value;
}

QStringList applicationDirs() {
    QStringList dirs;
    // The user data folder comes first, then the system ones, each with "/applications" appended.
    // With no variables set this gives ~/.local/share/applications, /usr/local/share/applications
    // and /usr/share/applications.
    for (const QString& data : QStringList{homeDir("XDG_DATA_HOME", QStringLiteral(".local/share"))} +
                                   dirsFrom("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        dirs << data + QStringLiteral("/applications");
    return dirs;
}

// In precedence order: per folder, the current desktops' own lists before the common one.
QStringList mimeappsLists() {
    QStringList desktops;
    // Desktop names are lower-cased for the file prefix: XDG_CURRENT_DESKTOP="A:B" yields
    // a-mimeapps.list, then b-mimeapps.list, then mimeapps.list in each folder.
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    // Config folders, user then system, come before the application folders, which are also
    // searched for mimeapps.list.
    const QStringList dirs = QStringList{homeDir("XDG_CONFIG_HOME", QStringLiteral(".config"))} +
                             dirsFrom("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")) + applicationDirs();
    QStringList lists;
    for (const QString& dir : dirs) {
        for (const QString& desktop : desktops)
            lists << dir + u'/' + desktop + QStringLiteral("-mimeapps.list");
        lists << dir + QStringLiteral("/mimeapps.list");
    }
    return lists;
}

// The file of a desktop file ID: the first folder that holds it wins, and "vendor-app.desktop" may
// sit at "vendor/app.desktop".
QString entryPath(const QString& id) {
    for (const QString& dir : applicationDirs()) {
        if (QFileInfo(dir + u'/' + id).isFile())
            return dir + u'/' + id;
        // Turns one dash at a time into a folder separator: for "a-b-c.desktop" it checks
        // "a/b-c.desktop" and then "a-b/c.desktop". When the first dash is at position 0 the loop
        // does not run at all.
        for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
            QString nested = id;
            nested[dash] = u'/';
            if (QFileInfo(dir + u'/' + nested).isFile())
                return dir + u'/' + nested;
        }
    }
    // An empty path means no folder holds the ID in either form.
    return {};
}

// The IDs of the entries that say they open `type`, folder by folder.
QStringList declaredBy(const QString& type) {
    QStringList ids;
    for (const QString& dir : applicationDirs()) {
        const QString cache = dir + QStringLiteral("/mimeinfo.cache");
        // A folder's mimeinfo.cache, when present, stands in for its entries, and none of that
        // folder's desktop files is read.
        if (QFileInfo(cache).isFile()) {
            ids << listValue(readKeyFile(cache).value(QStringLiteral("MIME Cache")).value(type));
            continue;
        }
        if (!QFileInfo(dir).isDir())
            continue;
        // Without a cache, every .desktop file below the folder is parsed, subfolders included.
        // The ID is its relative path with '/' turned into '-', so vendor/app.desktop yields
        // vendor-app.desktop.
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const auto entry = readKeyFile(path).value(QStringLiteral("Desktop Entry"));
            if (listValue(entry.value(QStringLiteral("MimeType"))).contains(type))
                ids << QDir(dir).relativeFilePath(path).replace(u'/', u'-');
        }
    }
    // IDs may repeat across folders; the caller tries them in this order.
    return ids;
}

// A name containing a slash must be an existing executable file and comes back absolute. A bare
// name is looked up on PATH. Empty means not found.
QString executable(const QString& name) {
    if (name.contains(u'/')) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

// The value's string escapes (\s, \n, \t, \r, \\), then its arguments: whitespace separates them,
// double quotes group one, and inside quotes a backslash takes the next character as it is.
// Each argument says whether it was quoted (field codes are not expanded there).
std::pair<QList<std::pair<QString, bool>>, bool> splitExec(const QString& value) {
    // The first pass undoes the string escapes: `a\sb` becomes `a b`. A backslash before any other
    // character is kept together with that character for the second pass, and a trailing lone
    // backslash stays as it is.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == u's')
            text += u' ';
        else if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'\\')
            text += u'\\';
        else
            text += QString(c) + next;
    }
    QList<std::pair<QString, bool>> args;
    QString current;
    bool started = false;
    bool quoted = false;
    bool inQuotes = false;
    // The second pass splits the text into arguments, tracking whether the current one has begun,
    // whether it holds a quote, and whether a quote is open.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'\\' && i + 1 < text.size())
                current += text.at(++i);
            else if (c == u'"')
                inQuotes = false;
            else
                current += c;
        } else if (c.isSpace()) {
            // Whitespace ends an argument only once one has begun, so runs of spaces give no empty
            // arguments. A bare `""` counts as begun and yields one empty quoted argument.
            if (started)
                args.append({std::exchange(current, {}), quoted});
            started = quoted = false;
        } else if (c == u'"') {
            // A quote marks the whole argument as quoted, even when unquoted text came before it:
            // `a"b c"` yields one quoted argument, `ab c`.
            inQuotes = quoted = started = true;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        args.append({current, quoted});
    // The flag is false when a quote was left open; the arguments are still returned, but
    // commandOf rejects them.
    return {args, !inQuotes};
}

// The command of the entry at `path` for `target`, empty when the entry cannot start here.
QStringList commandOf(const QString& path, const QString& target) {
    // A missing Type counts as Application. Hidden=true or any other type means the entry cannot
    // start.
    const auto entry = readKeyFile(path).value(QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Hidden")) == u"true" ||
        entry.value(QStringLiteral("Type"), QStringLiteral("Application")) != u"Application")
        return {};
    const QString tryExec = entry.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && executable(tryExec).isEmpty())
        return {};
    const auto [args, valid] = splitExec(entry.value(QStringLiteral("Exec")));
    if (!valid || args.isEmpty())
        return {};

    QStringList command;
    bool placed = false;
    // Quoted arguments pass through verbatim, with no field-code expansion.
    for (const auto& [arg, quoted] : args) {
        if (quoted) {
            command << arg;
            continue;
        }
        // %i, %c and %k are matched only as whole arguments. %i adds two arguments, or none when
        // Icon is unset; %c adds Name even when it is empty.
        if (arg == u"%i") {
            if (!entry.value(QStringLiteral("Icon")).isEmpty())
                command << QStringLiteral("--icon") << entry.value(QStringLiteral("Icon"));
            continue;
        }
        if (arg == u"%c") {
            command << entry.value(QStringLiteral("Name"));
            continue;
        }
        if (arg == u"%k") {
            command << path;
            continue;
        }
        QString expanded;
        bool hadCode = false;
        // Other codes expand inside the argument: "--url=%u" becomes "--url=" followed by the
        // target, "%%" becomes "%", and each %f, %F, %u or %U stands for the whole address.
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg.at(i) != u'%' || i + 1 == arg.size()) {
                expanded += arg.at(i);
                continue;
            }
            const QChar code = arg.at(++i);
            hadCode = true;
            if (code == u'%') {
                expanded += u'%';
            } else if (QStringLiteral("fFuU").contains(code)) {
                expanded += target;
                placed = true;
            }
            // Any other code (deprecated or unknown) stands for nothing.
        }
        // An argument made only of codes that expand to nothing, such as a lone "%d", is dropped
        // instead of becoming an empty argument.
        if (!hadCode || !expanded.isEmpty())
            command << expanded;
    }
    // An entry that names no place for the address gets it last.
    if (!placed)
        command << target;

    // The program is resolved only after expansion. An entry whose first word is not an executable
    // on this machine yields no command.
    command[0] = executable(command.first());
    if (command.first().isEmpty())
        return {};
    if (entry.value(QStringLiteral("Terminal")) == u"true") {
        // Terminal entries run as `<terminal> -e <command...>`; without x-terminal-emulator the
        // entry cannot start.
        const QString terminal = executable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty())
            return {};
        command = QStringList{terminal, QStringLiteral("-e")} + command;
    }
    return command;
}

} // namespace

QStringList SchemeHandler::commandFor(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return {};
    const QString type = QStringLiteral("x-scheme-handler/") + scheme;
    // The target is the fully encoded address, passed as one argument.
    const QString target = QString::fromUtf8(url.toEncoded());
    const auto commandOfId = [&target](const QString& id) {
        const QString path = entryPath(id);
        return path.isEmpty() ? QStringList() : commandOf(path, target);
    };

    // The lists are read once, because both passes below walk them in the same precedence order.
    QList<KeyFile> lists;
    for (const QString& list : mimeappsLists()) {
        if (QFileInfo(list).isFile())
            lists << readKeyFile(list);
    }
    for (const KeyFile& list : lists) {
        // First pass, defaults in precedence order: a listed ID that cannot start is skipped and
        // the next one is tried.
        for (const QString& id : listValue(list.value(QStringLiteral("Default Applications")).value(type))) {
            if (const QStringList command = commandOfId(id); !command.isEmpty())
                return command;
        }
    }
    // Second pass: a removal in any list drops a candidate from every list, and declared entries
    // come after all added ones.
    QSet<QString> removed;
    QStringList candidates;
    for (const KeyFile& list : lists) {
        for (const QString& id : listValue(list.value(QStringLiteral("Removed Associations")).value(type)))
            removed.insert(id);
        candidates << listValue(list.value(QStringLiteral("Added Associations")).value(type));
    }
    candidates << declaredBy(type);
    for (const QString& id : std::as_const(candidates)) {
        if (removed.contains(id))
            continue;
        if (const QStringList command = commandOfId(id); !command.isEmpty())
            return command;
    }
    // Only web schemes fall back to x-www-browser, which gets the address as its one argument.
    if (scheme == u"http" || scheme == u"https") {
        if (const QString browser = executable(QStringLiteral("x-www-browser")); !browser.isEmpty())
            return {browser, target};
    }
    return {};
}

} // namespace vexlo::platform
