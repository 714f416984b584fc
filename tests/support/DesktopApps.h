#pragma once

// A private desktop for the address opener: XDG folders of its own, so that none of the machine's
// applications answers, where a test installs desktop entries, sets defaults and removes
// associations; and stand-in programs that record the address they got. The environment is
// restored at the end. Header only: the support library links no Gui.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace vexlo::test {

class DesktopApps {
public:
    DesktopApps() : m_dir(std::make_unique<QTemporaryDir>()) {
        for (const char* name : kVariables)
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        QDir root(m_dir->path());
        for (const char* folder : {"data/applications", "system/applications", "config", "etc", "bin"})
            root.mkpath(QString::fromLatin1(folder));
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", path(QStringLiteral("system")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", path(QStringLiteral("etc")).toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~DesktopApps() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    DesktopApps(const DesktopApps&) = delete;
    DesktopApps& operator=(const DesktopApps&) = delete;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    // A program in the private bin folder that writes its arguments, one a line, to `<name>.called`;
    // with `staysOpen` it then runs until release(name), as a browser left open does. Either way it
    // writes `<name>.ended` last.
    QString addProgram(const QString& name, bool staysOpen = false) {
        const QString file = path(QStringLiteral("bin/") + name);
        const QString base = path(name);
        QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.called.part'\nmv '%1.called.part' "
                                        "'%1.called'\n")
                             .arg(base);
        if (staysOpen)
            script += QStringLiteral("while [ ! -e '%1.release' ] && [ -d '%2' ]; do sleep 0.05; done\n")
                          .arg(base, m_dir->path());
        script += QStringLiteral("touch '%1.ended'\n").arg(base);
        write(file, script.toUtf8());
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    // The arguments the program got (empty until it ran), whether it has ended, and its release.
    QStringList called(const QString& name) const {
        QFile file(path(name + QStringLiteral(".called")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool ended(const QString& name) const { return QFile::exists(path(name + QStringLiteral(".ended"))); }
    void release(const QString& name) const { write(path(name + QStringLiteral(".release")), {}); }

    // A desktop entry with the given lines after "[Desktop Entry]" (Type=Application is added unless
    // the lines name a type), in the user's folder, or with `system` in the system's.
    void addEntry(const QString& id, const QStringList& lines, bool system = false) {
        QStringList content{QStringLiteral("[Desktop Entry]")};
        if (lines.filter(QStringLiteral("Type=")).isEmpty())
            content << QStringLiteral("Type=Application");
        content << QStringLiteral("Name=") + id << lines;
        const QString file =
            path((system ? QStringLiteral("system") : QStringLiteral("data")) + QStringLiteral("/applications/") + id);
        QDir().mkpath(QFileInfo(file).absolutePath());
        write(file, (content.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    // A line of the user's mimeapps.list, under "Default Applications", "Added Associations" or
    // "Removed Associations".
    void associate(const QString& group, const QString& type, const QString& ids) {
        m_lists[group] << type + QLatin1Char('=') + ids;
        QByteArray text;
        for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it)
            text += ('[' + it.key() + "]\n" + it.value().join(QLatin1Char('\n')) + '\n').toUtf8();
        write(path(QStringLiteral("config/mimeapps.list")), text);
    }

private:
    static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                                 "XDG_CURRENT_DESKTOP"};

    static void write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::map<const char*, std::optional<QByteArray>> m_saved;
    QMap<QString, QStringList> m_lists;
};

} // namespace vexlo::test
