#pragma once

// Deliveries made from real small programs of this computer: the system's own
// "true", spoiled in one place each, and the fixture program that needs a
// library of its own (fixture_program.c), built beside that library.
#include "support/temp_drive.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <elf.h>

namespace velmora::test {

#if __SIZEOF_POINTER__ == 8
using FixtureEhdr = Elf64_Ehdr;
using FixturePhdr = Elf64_Phdr;
#else
using FixtureEhdr = Elf32_Ehdr;
using FixturePhdr = Elf32_Phdr;
#endif

// A program of this computer that runs and ends at once.
inline QByteArray RealProgram() {
    return ReadAll(QStringLiteral("/bin/true"));
}

// The fixture program; without its library beside it, it needs one that
// this computer lacks.
inline QByteArray ProgramNeedingALibrary() {
    return ReadAll(QStringLiteral(VELMORA_FIXTURE_PROGRAM));
}

// Its library, as it must lie beside it to be found ($ORIGIN).
inline QByteArray FixtureLibrary() {
    return ReadAll(QStringLiteral(VELMORA_FIXTURE_LIBRARY));
}
// An older build of the same library, which lacks the newer version of its
// function that the program needs ("VELMORA_FIXTURE_2").
inline QByteArray OlderFixtureLibrary() {
    return ReadAll(QStringLiteral(VELMORA_FIXTURE_OLDER_LIBRARY));
}
inline QString FixtureLibraryName() {
    return QStringLiteral("libvelmora-fixture.so.1");
}

// A program built against a library whose functions carry no version
// (fixture_plain_program.c): the newer build of that library has a function
// the older build lacks under the same name and number.
inline QByteArray ProgramNeedingANewerPlainLibrary() {
    return ReadAll(QStringLiteral(VELMORA_FIXTURE_PLAIN_PROGRAM));
}
inline QByteArray PlainLibrary() {
    return ReadAll(QStringLiteral(VELMORA_FIXTURE_PLAIN_LIBRARY));
}
inline QByteArray OlderPlainLibrary() {
    return ReadAll(QStringLiteral(VELMORA_FIXTURE_PLAIN_OLDER_LIBRARY));
}
inline QString PlainLibraryName() {
    return QStringLiteral("libvelmora-plain.so.1");
}

// Calls `each` with every program header of an ELF file.
template <typename F> void ForEachSegment(QByteArray& elf, F each) {
    FixtureEhdr eh;
    std::memcpy(&eh, elf.constData(), sizeof eh);
    for (int i = 0; i < eh.e_phnum; ++i) {
        FixturePhdr ph;
        const qsizetype at = qsizetype(eh.e_phoff) + i * qsizetype(sizeof ph);
        std::memcpy(&ph, elf.constData() + at, sizeof ph);
        each(ph);
    }
}

// The program with the loader it names (PT_INTERP) replaced by `loader`.
inline QByteArray WithLoader(QByteArray elf, const QByteArray& loader) {
    ForEachSegment(elf, [&](const FixturePhdr& ph) {
        if (ph.p_type != PT_INTERP || qsizetype(ph.p_filesz) <= loader.size()) return;
        QByteArray field = loader;
        field.append(QByteArray(qsizetype(ph.p_filesz) - loader.size(), '\0'));
        elf.replace(qsizetype(ph.p_offset), field.size(), field);
    });
    return elf;
}

// The loader a program names (PT_INTERP).
inline QByteArray LoaderOf(QByteArray elf) {
    QByteArray loader;
    ForEachSegment(elf, [&](const FixturePhdr& ph) {
        if (ph.p_type != PT_INTERP) return;
        loader = elf.mid(qsizetype(ph.p_offset), qsizetype(ph.p_filesz));
        loader.truncate(loader.indexOf('\0'));
    });
    return loader;
}

// The program with the first bytes it runs (at its entry point, in the
// middle of the file) zeroed: its tables and libraries are whole, and it
// ends on a fault as soon as it starts.
inline QByteArray DamagedInItsMiddle(QByteArray elf) {
    FixtureEhdr eh;
    std::memcpy(&eh, elf.constData(), sizeof eh);
    ForEachSegment(elf, [&](const FixturePhdr& ph) {
        if (ph.p_type != PT_LOAD || eh.e_entry < ph.p_vaddr ||
            eh.e_entry >= ph.p_vaddr + ph.p_filesz)
            return;
        elf.replace(qsizetype(eh.e_entry - ph.p_vaddr + ph.p_offset), 64, QByteArray(64, '\0'));
    });
    return elf;
}

// The program without a section table (as stripping tools may leave one),
// cut short in its loaded segments.
inline QByteArray WithoutSectionTableCutShort(QByteArray elf) {
    FixtureEhdr eh;
    std::memcpy(&eh, elf.constData(), sizeof eh);
    eh.e_shoff = 0;
    eh.e_shnum = 0;
    eh.e_shstrndx = 0;
    std::memcpy(elf.data(), &eh, sizeof eh);
    return elf.left(elf.size() / 2);
}

} // namespace velmora::test
