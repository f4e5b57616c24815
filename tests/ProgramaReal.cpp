/*
 * Runs the real import executable as a child process in a folder that holds its own copy of the
 * store's two database files, offscreen, with the generic Qt plugin "operator" from
 * OPERATOR_PLUGIN_PATH given the script. Its merged stdout and stderr are gathered into whole
 * lines, which WaitFor polls until a line with the wanted start appears, the process stops or
 * kBoundMs passes. The fixture's SetUp builds the small store once per test with the generator.
 */
#include "ProgramaReal.h"

#ifdef IMPORTACAO_EXE

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <csignal>

void CopyStore(const QString& store, const QString& dir) {
    QDir().mkpath(dir);
    for (const QString& file : {QString("LOJA.GDB"), QString("KELMOR.FDB")})
        EXPECT_TRUE(QFile::copy(store + '/' + file, dir + '/' + file)) << file.toStdString();
}

namespace {

QString Copied(const QString& store, const QString& dir) {
    CopyStore(store, dir);
    return dir;
}

} // namespace

Program::Program(const QString& store, const QString& dir, const QString& script)
    : Program(Copied(store, dir), script) {}

Program::Program(const QString& dir, const QString& script) : dir_(dir) {
    // Copies the executable only when it is absent, so a second Program on the same folder reuses
    // it.
    if (!QFile::exists(dir + "/Importacao")) {
        EXPECT_TRUE(QFile::copy(IMPORTACAO_EXE, dir + "/Importacao"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_PLUGIN_PATH", OPERATOR_PLUGIN_PATH);
    env.insert("QT_QPA_GENERIC_PLUGINS", "operator:" + script);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(dir + "/Importacao", {});
    EXPECT_TRUE(process_.waitForStarted());
}

Program::~Program() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool Program::WaitFor(const QString& start) {
    QDeadlineTimer deadline(kBoundMs);
    for (;;) {
        Read();
        if (Line(start)) return true;
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
        // Waits at most one second per pass, so the deadline and the process state are checked
        // again even when no output arrives.
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
}

void Program::Send(int signal) {
    ::kill(static_cast<pid_t>(process_.processId()), signal);
}

int Program::Finish() {
    const bool ended = process_.waitForFinished(kBoundMs);
    Read();
    // Gives -1 both when the process outlasts kBoundMs and when it crashes; the remaining output
    // is read either way.
    return ended && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

std::optional<QString> Program::Line(const QString& start) const {
    for (const QString& l : lines_)
        if (l.startsWith(start)) return l;
    return std::nullopt;
}

QStringList Program::Lines(const QString& start) const {
    QStringList found;
    for (const QString& l : lines_)
        if (l.startsWith(start)) found << l;
    return found;
}

void Program::Read() {
    buffer_ += QString::fromUtf8(process_.readAll());
    // Only text up to the last newline becomes lines: for "ab\ncd" the line "ab" is added and "cd"
    // waits in buffer_ until a later read completes it.
    const qsizetype end = buffer_.lastIndexOf('\n');
    if (end < 0) return;
    lines_ << buffer_.left(end).split('\n');
    buffer_.remove(0, end + 1);
}

void RealProgramTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    QProcess gerar;
    gerar.start(GERAR_LOJA_EXE, {"--scale", "small", "--seed", "1", "--out", Store()});
    ASSERT_TRUE(gerar.waitForFinished(kBoundMs));
    ASSERT_EQ(gerar.exitCode(), 0) << gerar.readAllStandardError().toStdString();
}

#endif
