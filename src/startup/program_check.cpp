#include "startup/program_check.h"

#include "platform/core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kMachine = EM_PPC64;
#else
#error "the processor of this build is not known to the program check"
#endif

#if __SIZEOF_POINTER__ == 8
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

// Whether [offset, offset + length) lies inside a file of `size` bytes.
bool Inside(quint64 offset, quint64 length, quint64 size) {
    return offset <= size && length <= size - offset;
}

DeliveryFault Fault(FaultKind kind, const QString& why) {
    return DeliveryFault{kind, why, QString()};
}

DeliveryFault CutShort() {
    return Fault(FaultKind::NotWhole, QStringLiteral("is cut short"));
}

DeliveryFault Unreadable() {
    return Fault(FaultKind::Unreadable, QStringLiteral("cannot be read"));
}

DeliveryFault ElfProblem(QFile& file, quint64 size, QByteArray* interpreter = nullptr) {
    Ehdr eh;
    if (size < sizeof eh || file.read(reinterpret_cast<char*>(&eh), sizeof eh) != sizeof eh)
        return CutShort();
    if (eh.e_ident[EI_CLASS] != kClass || eh.e_ident[EI_DATA] != kData || eh.e_machine != kMachine)
        return Fault(FaultKind::NotForThisComputer,
                     QStringLiteral("is a program for another kind of computer"));
    if (eh.e_type != ET_EXEC && eh.e_type != ET_DYN)
        return Fault(FaultKind::NotWhole, QStringLiteral("is not a program that can be started"));
    // The loader maps the segments the program table names; the section
    // table is written last, at the end of the file: both must be there.
    if (eh.e_phentsize != sizeof(Phdr) || eh.e_phnum == 0 ||
        !Inside(eh.e_phoff, quint64(eh.e_phnum) * eh.e_phentsize, size) ||
        (eh.e_shoff != 0 && !Inside(eh.e_shoff, quint64(eh.e_shnum) * eh.e_shentsize, size)))
        return CutShort();
    if (!file.seek(eh.e_phoff)) return Unreadable();
    for (int i = 0; i < eh.e_phnum; ++i) {
        Phdr ph;
        if (file.read(reinterpret_cast<char*>(&ph), sizeof ph) != sizeof ph) return Unreadable();
        if (ph.p_type == PT_LOAD && !Inside(ph.p_offset, ph.p_filesz, size)) return CutShort();
        if (ph.p_type == PT_INTERP && interpreter) {
            if (!Inside(ph.p_offset, ph.p_filesz, size)) return CutShort();
            const qint64 next = file.pos();
            if (!file.seek(ph.p_offset)) return Unreadable();
            const QByteArray text = file.read(qint64(ph.p_filesz));
            *interpreter = text.left(text.indexOf('\0'));
            if (!file.seek(next)) return Unreadable();
        }
    }
    return DeliveryFault();
}

// The "#!" line as the system reads it before it starts a script: within
// the file's first kScriptLineBytes bytes, the interpreter runs from after
// the "#!" and any blanks or tabs to the next blank, tab, zero byte or line
// feed, and the rest of the line, blanks and tabs trimmed from its ends, is
// its one argument. A carriage return is neither: a line ended on Windows
// names an interpreter with a carriage return after its name.
constexpr int kScriptLineBytes = 256;

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

DeliveryFault ScriptProblem(QFile& file) {
    const QByteArray head = file.read(kScriptLineBytes);
    const int feed = head.indexOf('\n');
    int end = feed >= 0 ? feed : int(head.size());
    int at = 2;
    while (at < end && Blank(head[at]))
        ++at;
    int stop = at;
    while (stop < end && !Blank(head[stop]) && head[stop] != '\0')
        ++stop;
    // Without its line feed, a name that runs to the end of what is read may
    // go on beyond it: the system refuses such a script.
    if (feed < 0 && stop == end && head.size() == kScriptLineBytes)
        return Fault(FaultKind::NotForThisComputer,
                     QStringLiteral("is a script whose first line is too long for this computer "
                                    "to find its interpreter"));
    const QByteArray interpreter = head.mid(at, stop - at);
    while (end > stop && Blank(head[end - 1]))
        --end;
    int from = stop;
    while (from < end && Blank(head[from]))
        ++from;
    const QByteArray argument =
        stop < end && head[stop] != '\0' ? head.mid(from, end - from) : QByteArray();
    const auto shown = [](QByteArray text) {
        text.replace('\r', QByteArray());
        return QString::fromLocal8Bit(text);
    };
    if (interpreter.contains('\r'))
        return Fault(FaultKind::NotForThisComputer,
                     QStringLiteral("is a script with Windows line ends: its interpreter \"%1\" "
                                    "followed by a carriage return is not on this computer")
                         .arg(shown(interpreter)));
    struct stat st;
    if (interpreter.isEmpty() || ::stat(interpreter.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fault(FaultKind::NotForThisComputer,
                     QStringLiteral("is a script whose interpreter \"%1\" is not on this computer")
                         .arg(shown(interpreter)));
    if (::access(interpreter.constData(), X_OK) != 0)
        return Fault(FaultKind::NotForThisComputer,
                     QStringLiteral("is a script whose interpreter \"%1\" may not be run")
                         .arg(shown(interpreter)));
    // The interpreter is given the carriage return too ("sh" an option it
    // does not know, "env" a program name nothing bears).
    if (argument.contains('\r'))
        return Fault(FaultKind::NotForThisComputer,
                     QStringLiteral("is a script with Windows line ends: its interpreter \"%1\" "
                                    "would be given \"%2\" followed by a carriage return")
                         .arg(shown(interpreter), shown(argument)));
    return DeliveryFault();
}

// A loader this program may ask: a file of the system's own (root's, that
// nobody else may change), so that asking runs no code of the delivery.
bool IsSystemFile(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
           !(st.st_mode & (S_IWGRP | S_IWOTH)) && ::access(path.constData(), X_OK) == 0;
}

// What the loader's words say is missing, as the end of a sentence; an empty
// text when they name nothing missing.
QString MissingIn(const QString& said) {
    static const QRegularExpression library(
        QStringLiteral("error while loading shared libraries: ([^:]+): cannot open shared|"
                       "^\\s*(\\S+) => not found"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression version(
        QStringLiteral("([^:/\\s]+): version `([^']+)' not found"));
    const QRegularExpressionMatch lib = library.match(said);
    if (lib.hasMatch())
        return QStringLiteral("needs the library \"%1\", which is not on this computer")
            .arg(lib.captured(1).isEmpty() ? lib.captured(2) : lib.captured(1));
    const QRegularExpressionMatch ver = version.match(said);
    if (ver.hasMatch())
        return QStringLiteral("needs the version \"%1\" of the library \"%2\", which this "
                              "computer lacks")
            .arg(ver.captured(2), ver.captured(1));
    // A function without a version that the libraries found here lack: the
    // program would end at its first call.
    static const QRegularExpression symbol(QStringLiteral("undefined symbol: ([^,\\s]+)"));
    const QRegularExpressionMatch sym = symbol.match(said);
    if (sym.hasMatch())
        return QStringLiteral("needs the function \"%1\", which none of the libraries it "
                              "loads on this computer has")
            .arg(sym.captured(1));
    return QString();
}

} // namespace

DeliveryFault LoaderProblem(const QString& path, int timeLimitMs) {
    const auto refused = [](const QString& why) {
        return Fault(FaultKind::NotForThisComputer, why);
    };
    QFile file(path);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !file.open(QIODevice::ReadOnly) ||
        file.peek(SELFMAG) != QByteArray(ELFMAG, SELFMAG))
        return DeliveryFault();
    QByteArray interpreter;
    if (!ElfProblem(file, quint64(st.st_size), &interpreter).IsNone() || interpreter.isEmpty())
        return DeliveryFault(); // not a program the loader readies
    const QString loader = QString::fromLocal8Bit(interpreter);
    struct stat ls;
    if (!interpreter.startsWith('/') || ::stat(interpreter.constData(), &ls) != 0 ||
        !S_ISREG(ls.st_mode))
        return refused(
            QStringLiteral("needs the loader \"%1\", which is not on this computer").arg(loader));
    if (!IsSystemFile(interpreter))
        return refused(QStringLiteral("needs the loader \"%1\", which is not one of this "
                                      "computer's own")
                           .arg(loader));
    // The loader readies the program as a start would, binding every symbol
    // now and naming any it cannot find, then ends without running it (what
    // `ldd -r` asks; resolvers of the program's own are not called).
    QProcess ask;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_WARN"), QStringLiteral("yes"));
    env.insert(QStringLiteral("LD_BIND_NOW"), QStringLiteral("yes"));
    ask.setProcessEnvironment(env);
    ask.start(loader, {path});
    if (!ask.waitForStarted(timeLimitMs))
        return refused(QStringLiteral("needs the loader \"%1\", which cannot run on this computer")
                           .arg(loader));
    if (!ask.waitForFinished(timeLimitMs)) {
        // No answer in time tells nothing: the new program's first start
        // is watched all the same.
        ask.kill();
        ask.waitForFinished(1000);
        return DeliveryFault();
    }
    // Libraries not found are listed, the rest is said on the error output.
    const QString said = QString::fromLocal8Bit(ask.readAllStandardError());
    const QString missing =
        MissingIn(QString::fromLocal8Bit(ask.readAllStandardOutput()) + QLatin1Char('\n') + said);
    if (!missing.isEmpty()) return refused(missing);
    if (ask.exitStatus() == QProcess::NormalExit && ask.exitCode() == 0) return DeliveryFault();
    const QString first = said.section(QLatin1Char('\n'), 0, 0).trimmed();
    return refused(first.isEmpty()
                       ? QStringLiteral("cannot be loaded on this computer")
                       : QStringLiteral("cannot be loaded on this computer (\"%1\")").arg(first));
}

DeliveryFault ProgramProblem(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Fault(FaultKind::NotWhole, QStringLiteral("is missing"));
    // The system starts only a regular file: a folder that holds the program
    // is not it.
    if (S_ISDIR(st.st_mode))
        return Fault(FaultKind::NotAFile, QStringLiteral("is a folder, not a program file"));
    if (!S_ISREG(st.st_mode)) return Fault(FaultKind::NotAFile, QStringLiteral("is not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Unreadable();
    const QByteArray head = file.peek(4);
    if (head.startsWith("#!")) return ScriptProblem(file);
    if (head == QByteArray(ELFMAG, SELFMAG)) return ElfProblem(file, quint64(st.st_size));
    if (st.st_size == 0) return Fault(FaultKind::NotWhole, QStringLiteral("is empty"));
    // A Windows program is whole, only not for this computer.
    return Fault(head.startsWith("MZ") ? FaultKind::NotForThisComputer : FaultKind::NotWhole,
                 QStringLiteral("is not a program for this computer"));
}

DeliveryFault ProgramInPlaceProblem(const QString& path, const QString& runsFrom) {
    const DeliveryFault fault = ProgramProblem(path);
    if (!fault.IsNone()) return fault;
    const QString folder = QFileInfo(path).absolutePath();
    if (runsFrom.isEmpty() || QFileInfo(runsFrom).absoluteFilePath() == folder)
        return LoaderProblem(path, kLoaderTimeLimitMs);
    // Libraries found beside the program ($ORIGIN) are looked for where it
    // will run; a dot-temp name, which the next start removes if this run
    // ends before it does.
    const QString beside = Paths::Join(runsFrom, QStringLiteral(".Velmora.vtmp-loader"));
    QFile::remove(beside);
    const bool linked =
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(beside).constData()) == 0;
    const DeliveryFault loader = LoaderProblem(linked ? beside : path, kLoaderTimeLimitMs);
    if (linked) QFile::remove(beside);
    return loader;
}

} // namespace velmora
