#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

// Runs a program the tests check against (bitloom-convert, gcc, ninja, Tiled) and keeps what
// it printed and its exit status.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct Run
{
    int status = -1; // -1 when the program did not exit normally in time
    QByteArray out;
    QByteArray err;
};

struct RunSettings
{
    QString standardOutputFile; // appended to, in place of capturing standard output
    QByteArray input;           // standard input: a pipe that ends after these bytes
    QString home;               // a home, configuration and runtime folder of its own
    bool offscreen = false;     // Qt's offscreen platform (for Tiled); else no platform at all
    QStringList variables;      // NAME=VALUE set for the run
};

// Runs program in dir without a display and waits for it (five minutes at the most).
inline Run runProgram(const QString& program, const QString& dir, const QStringList& arguments,
                      const RunSettings& settings = RunSettings())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (settings.offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!settings.home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), settings.home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), settings.home);
    }
    // The terminal the tests run in says nothing to the program.
    environment.remove(QStringLiteral("COLUMNS"));
    environment.remove(QStringLiteral("COLORFGBG"));
    for (const QString& variable : settings.variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir);
    if (!settings.standardOutputFile.isEmpty())
        process.setStandardOutputFile(settings.standardOutputFile, QIODevice::Append);
    process.start(program, arguments);
    process.write(settings.input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A path as one word of a shell command: in single quotes, a quote inside written as '\''.
inline QByteArray shellWord(const QString& path)
{
    QByteArray word = path.toLocal8Bit();
    word.replace('\'', "'\\''");
    return '\'' + word + '\'';
}

// A shell word in a Make recipe or a Ninja command, where $ is written $$.
inline QByteArray buildWord(const QString& path)
{
    return shellWord(path).replace('$', "$$");
}

#endif // PROGRAMRUN_H
