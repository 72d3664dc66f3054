#pragma once

// A desktop of its own with a real screen reader: Xvfb, a private D-Bus session, the
// accessibility bus, openbox, Orca speaking through speech-dispatcher to a null sound
// device, and one program under test. Everything lives below a private temporary folder,
// and every process started here, or started by those (speech-dispatcher, the registry),
// carries a mark in its environment by which stop() finds and ends it, and no other.
// The test target defines TARNWICK_TEST_SUPPORT_DIR, where orca_speech_log.py lies.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <list>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

// Why the desktop could not be made: the part that failed and what it said.
struct DesktopFault {
    QString part;
    QString detail;

    QString text() const { return part + QStringLiteral(": ") + detail; }
};

class ScreenReaderDesktop {
public:
    // The commands the desktop needs that are not on this machine, by name.
    static QStringList missingTools() {
        QStringList missing;
        for (const char* tool :
             {"Xvfb", "dbus-daemon", "openbox", "orca", "xdotool", "speech-dispatcher"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing.append(QString::fromLatin1(tool));
        }
        if (!QFile::exists(AtSpiBusLauncher))
            missing.append(AtSpiBusLauncher);
        return missing;
    }

    ScreenReaderDesktop() {
        m_mark = QStringLiteral("TARNWICK_SCREEN_READER_DESKTOP=") + m_root.path();
    }
    ~ScreenReaderDesktop() { stop(); }
    ScreenReaderDesktop(const ScreenReaderDesktop&) = delete;
    ScreenReaderDesktop& operator=(const ScreenReaderDesktop&) = delete;

    // The private folder; kept after the test when keep() was called.
    QString path(const QString& relative = QString()) const {
        return relative.isEmpty() ? m_root.path() : m_root.path() + u'/' + relative;
    }
    QString speechLog() const { return path(QStringLiteral("orca-debug.log")); }
    void keep() { m_root.setAutoRemove(false); }

    // Starts the display, the buses, the window manager and Orca, and waits until Orca has
    // spoken its first words.
    std::optional<DesktopFault> startScreenReader() {
        if (!m_root.isValid())
            return DesktopFault{QStringLiteral("temporary folder"), m_root.errorString()};
        if (auto fault = makeHome())
            return fault;
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                                 "WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY"})
            m_env.remove(QString::fromLatin1(name));
        const auto equals = m_mark.indexOf(u'=');
        m_env.insert(m_mark.left(equals), m_mark.mid(equals + 1));
        m_env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
        // Settings stay in memory: no dconf service is started and nothing is written.
        m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // Orca's own words (key names, roles) in English, whatever the machine's language.
        m_env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));

        // Xvfb picks a free display and writes its number on the descriptor given.
        QProcess& xvfb =
            launch(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QString display = firstLine(xvfb, 20000);
        if (display.isEmpty())
            return DesktopFault{QStringLiteral("Xvfb"), failureText(xvfb)};
        m_env.insert(QStringLiteral("DISPLAY"), u':' + display);

        QProcess& bus = launch(QStringLiteral("dbus-daemon"),
                               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        const QString address = firstLine(bus, 20000);
        if (address.isEmpty())
            return DesktopFault{QStringLiteral("dbus-daemon"), failureText(bus)};
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        launch(AtSpiBusLauncher, {QStringLiteral("--launch-immediately")});
        launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});

        // Orca's launcher names its interpreter; the wrapper runs under the same one.
        const QString orca = QStandardPaths::findExecutable(QStringLiteral("orca"));
        QFile launcher(orca);
        QString interpreter = QStringLiteral("python3");
        if (launcher.open(QIODevice::ReadOnly)) {
            const QByteArray first = launcher.readLine().trimmed();
            if (first.startsWith("#!"))
                interpreter = QString::fromLocal8Bit(first.mid(2)).split(u' ').first();
        }
        QProcess& reader =
            launch(interpreter, {QStringLiteral(TARNWICK_TEST_SUPPORT_DIR "/orca_speech_log.py"),
                                 speechLog(), orca});
        m_orca = &reader;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 40000) {
            if (reader.state() == QProcess::NotRunning)
                return DesktopFault{QStringLiteral("orca"), failureText(reader)};
            QFile log(speechLog());
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("SPEECH OUTPUT"))
                return std::nullopt;
            QThread::msleep(200);
        }
        return DesktopFault{QStringLiteral("orca"),
                            QStringLiteral("spoke nothing within 40 s; log ") + speechLog()};
    }

    // Starts the program with `extra` in its environment, waits for its window and makes it
    // the active one, as a user's click on it would.
    std::optional<DesktopFault> startProgram(const QString& program,
                                             const QProcessEnvironment& extra) {
        QProcessEnvironment env = m_env;
        env.insert(extra);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess& started = launch(program, {}, env);
        m_program = &started;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            if (started.state() == QProcess::NotRunning)
                return DesktopFault{program, failureText(started)};
            const QStringList windows =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(started.processId())})
                    .split(u'\n', Qt::SkipEmptyParts);
            if (!windows.isEmpty()) {
                xdotool(
                    {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first()});
                return std::nullopt;
            }
            QThread::msleep(300);
        }
        return DesktopFault{program, QStringLiteral("showed no window within 30 s")};
    }

    // Presses the keys one after another, as a user does ("Tab", "shift+Tab", "space"), to
    // the active window; gives xdotool's complaint, if any.
    QString pressKeys(const QStringList& keys) {
        if (keys.isEmpty())
            return {};
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                              QStringLiteral("--delay"), QStringLiteral("350")};
        QProcess press;
        press.setProcessEnvironment(m_env);
        press.start(QStringLiteral("xdotool"), arguments + keys);
        if (!press.waitForFinished(5000 + 1000 * keys.size())) {
            press.kill();
            press.waitForFinished(2000);
            return QStringLiteral("xdotool did not finish pressing ") + keys.join(u' ');
        }
        return press.exitCode() == 0 ? QString()
                                     : QString::fromLocal8Bit(press.readAllStandardError());
    }

    // Ends the program, Orca and everything else started here, the daemons they started
    // too; the display last.
    void stop() {
        if (m_program)
            endProcess(*m_program);
        if (m_orca)
            endProcess(*m_orca);
        signalMarked(SIGTERM);
        QThread::msleep(500);
        signalMarked(SIGKILL);
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
            endProcess(*it);
        m_program = nullptr;
        m_orca = nullptr;
        m_processes.clear();
    }

private:
    static constexpr auto AtSpiBusLauncher = QLatin1StringView("/usr/libexec/at-spi-bus-launcher");

    std::optional<DesktopFault> makeHome() {
        QDir root(m_root.path());
        for (const char* folder :
             {"home/.config/speech-dispatcher", "home/.local/share", "home/.cache", "runtime"}) {
            if (!root.mkpath(QString::fromLatin1(folder)))
                return DesktopFault{QStringLiteral("folder"), path(QString::fromLatin1(folder))};
        }
        ::chmod(QFile::encodeName(path(QStringLiteral("runtime"))).constData(), 0700);
        // Without a sound card Orca hangs after its first words unless speech goes to ALSA's
        // null device.
        const QList<std::pair<QString, QByteArray>> files{
            {QStringLiteral("home/.config/speech-dispatcher/speechd.conf"),
             "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\nDefaultModule espeak-ng\n"
             "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"},
            {QStringLiteral("home/.asoundrc"), "pcm.!default { type null }\n"},
        };
        for (const auto& [relative, content] : files) {
            QFile file(path(relative));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return DesktopFault{QStringLiteral("file"), file.fileName()};
        }
        return std::nullopt;
    }

    QProcess& launch(const QString& program, const QStringList& arguments) {
        return launch(program, arguments, m_env);
    }

    QProcess& launch(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& env) {
        QProcess& process = m_processes.emplace_back();
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_root.path());
        // Should the test itself be killed, its children go with it.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.setStandardErrorFile(path(QFileInfo(program).fileName() + QStringLiteral(".err")));
        process.start(program, arguments);
        process.waitForStarted(10000);
        return process;
    }

    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished(2000);
        }
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    static QString firstLine(QProcess& process, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!process.canReadLine() && clock.elapsed() < timeoutMs &&
               process.state() != QProcess::NotRunning)
            process.waitForReadyRead(200);
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

    QString failureText(const QProcess& process) const {
        QFile err(path(QFileInfo(process.program()).fileName() + QStringLiteral(".err")));
        const QString said =
            err.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(err.readAll()) : QString();
        return QStringLiteral("%1 (%2), said: %3")
            .arg(process.errorString(),
                 process.state() == QProcess::NotRunning
                     ? QStringLiteral("ended with %1").arg(process.exitCode())
                     : QStringLiteral("still running"),
                 said.right(2000));
    }

    static void endProcess(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    // Signals every process whose environment holds this desktop's mark: the daemons that
    // were started for it and left their parents (speech-dispatcher, the accessibility
    // registry).
    void signalMarked(int signal) const {
        const QByteArray mark = m_mark.toLocal8Bit();
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& name : pids) {
            bool number = false;
            const pid_t pid = name.toInt(&number);
            if (!number || pid == ::getpid())
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly))
                continue;
            if (environ.readAll().split('\0').contains(mark))
                ::kill(pid, signal);
        }
    }

    QTemporaryDir m_root;
    QString m_mark;
    QProcessEnvironment m_env;
    // A list, so that the processes stay where they are while more are added.
    std::list<QProcess> m_processes;
    QProcess* m_program = nullptr;
    QProcess* m_orca = nullptr;
};

} // namespace tarnwick
