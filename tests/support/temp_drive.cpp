/*
 * Gives tests a temporary drive root, files with chosen ages, and child processes that hold or
 * write a file as another machine would. The children are this same test program, started again
 * with a switch that its main() answers before any test runs. Parent and child talk in lines: the
 * child reports each step on its standard output, and the end of its standard input tells it to
 * finish.
 */
#include "support/temp_drive.h"

#include "support/fault_injection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace velmora::test {

TempDrive::TempDrive() {
    // An unset variable and an empty one both read as empty bytes, so the flag is kept apart for
    // the destructor to restore the right one.
    hadDrive_ = qEnvironmentVariableIsSet("VELMORA_DRIVE");
    oldDrive_ = qgetenv("VELMORA_DRIVE");
    EXPECT_TRUE(dir_.isValid());
    qputenv("VELMORA_DRIVE", QFile::encodeName(dir_.path()));
}

TempDrive::~TempDrive() {
    if (hadDrive_)
        qputenv("VELMORA_DRIVE", oldDrive_);
    else
        qunsetenv("VELMORA_DRIVE");
}

QString TempDrive::Path(const QString& relative) const {
    return dir_.path() + QLatin1Char('/') + relative;
}

QString TempDrive::ProgramFolder() const {
    QString p = Path(QStringLiteral("Kelmor/Velmora"));
    QDir().mkpath(p);
    return p;
}

void MakeOld(const QString& path, int secondsAgo) {
    struct timeval times[2];
    const qint64 t = QDateTime::currentSecsSinceEpoch() - secondsAgo;
    times[0].tv_sec = times[1].tv_sec = time_t(t);
    times[0].tv_usec = times[1].tv_usec = 0;
    ::utimes(QFile::encodeName(path).constData(), times);
    NoteDated(path, qint64(secondsAgo) * 1000);
}

void DateFile(const QString& path, qint64 ageMs) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    // One nanosecond count does the borrowing between the two fields: at 100.2 s an age of 1500 ms
    // gives 98700000000, so 98 s and 700000000 ns. A negative age adds instead.
    const qint64 ns = qint64(times[0].tv_sec) * 1000000000 + times[0].tv_nsec - ageMs * 1000000;
    times[0].tv_sec = time_t(ns / 1000000000);
    times[0].tv_nsec = long(ns % 1000000000);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    NoteDated(path, ageMs);
}

void WriteOldFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
    // Closed before dating, since buffered bytes written out later would set the modification time
    // to now again.
    f.close();
    MakeOld(path);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

QByteArray Pattern(qint64 size) {
    QByteArray data(size, '\0');
    // The first term alone repeats every 256 bytes; the second adds one every 251, so byte 0 is 0
    // but byte 256 is 1. The whole repeats after 64256 bytes.
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

ChildHold::ChildHold(const QString& path) : proc_(std::make_unique<QProcess>()) {
    proc_->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--velmora-hold"), path});
    if (!proc_->waitForStarted(10000)) return;
    // Waiting for the answer means the hold is in place when the constructor returns; no start or
    // no answer leaves held_ false.
    if (proc_->waitForReadyRead(10000)) held_ = proc_->readLine().trimmed() == "held";
}

ChildHold::~ChildHold() {
    Release();
}

void ChildHold::Release() {
    if (proc_ && proc_->state() != QProcess::NotRunning) {
        proc_->closeWriteChannel();
        if (!proc_->waitForFinished(10000)) proc_->kill();
        proc_->waitForFinished(1000);
    }
    held_ = false;
}

void ChildHold::Kill() {
    if (proc_ && proc_->state() != QProcess::NotRunning) {
        proc_->kill();
        proc_->waitForFinished(10000);
    }
    held_ = false;
}

ChildWriter::ChildWriter(const QString& path, qint64 aheadMs, WriterOpens opens)
    : proc_(std::make_unique<QProcess>()) {
    QStringList args = {QStringLiteral("--velmora-write"), path, QString::number(aheadMs)};
    if (opens == WriterOpens::ReadWrite) args << QStringLiteral("rw");
    proc_->start(QCoreApplication::applicationFilePath(), args);
    if (!proc_->waitForStarted(10000)) return;
    if (proc_->waitForReadyRead(10000)) open_ = proc_->readLine().trimmed() == "open";
}

ChildWriter::~ChildWriter() {
    Close();
}

bool ChildWriter::Write(const QByteArray& data) {
    if (!open_) return false;
    // Base64 keeps line breaks and zero bytes in the data from splitting the one line the child
    // reads per write.
    proc_->write(data.toBase64() + '\n');
    if (!proc_->waitForReadyRead(10000)) return false;
    return proc_->readLine().trimmed() == "wrote";
}

bool ChildWriter::Close() {
    // A second call returns false, so the destructor may follow an explicit Close().
    if (!proc_ || proc_->state() == QProcess::NotRunning) return false;
    open_ = false;
    proc_->closeWriteChannel();
    if (!proc_->waitForFinished(10000)) {
        proc_->kill();
        proc_->waitForFinished(1000);
        return false;
    }
    return proc_->exitStatus() == QProcess::NormalExit && proc_->exitCode() == 0;
}

} // namespace velmora::test
