#pragma once
// The program as an operator runs it from a terminal: the real executable in a child process
// (offscreen) on its own copy of the small generated store, driven by the operator stand-in
// (tests/operator). Bounds are generous: how fast it ends is the benchmark's to say.
#include "TestSupport.h"

#ifdef IMPORTACAO_EXE

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

constexpr int kBoundMs = 180'000;

// Copies the store's two files into a folder of their own.
void CopyStore(const QString& store, const QString& dir);

// A copy of the program started with an operator script beside the files of a folder.
class Program {
public:
    // On a fresh copy of the store in `dir`.
    Program(const QString& store, const QString& dir, const QString& script);
    // Again on the files `dir` holds, as an operator runs it a second time.
    Program(const QString& dir, const QString& script);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits for a line that starts with `start`; false when the program ended first.
    bool WaitFor(const QString& start);
    void Send(int signal);
    // The exit code, or -1 when the program crashed or did not end within the bound.
    int Finish();
    // The first line that starts with `start`, or none.
    std::optional<QString> Line(const QString& start) const;
    // Every line that starts with `start`.
    QStringList Lines(const QString& start) const;
    std::string Output() const { return lines_.join(QChar(10)).toStdString(); }
    QString Dir() const { return dir_; }
    QString Kelmor() const { return dir_ + "/KELMOR.FDB"; }

private:
    void Read();

    QString dir_;
    QProcess process_;
    QString buffer_;
    QStringList lines_;
};

// A fixture that generates the small store once per test; each program runs on its own copy.
class RealProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    QString Store() const { return dir_.path() + "/store"; }
    QString Folder(const QString& name) const { return dir_.path() + '/' + name; }
    // A program on its own copy of the store.
    std::unique_ptr<Program> Start(const QString& name, const QString& script) {
        return std::make_unique<Program>(Store(), Folder(name), script);
    }

    QTemporaryDir dir_;
};

#endif
