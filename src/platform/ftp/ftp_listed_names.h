#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmora::ftp_names {

// A folder separator or a control character: no server name holds one.
constexpr bool IsRefusedInName(char16_t u) {
    return u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f;
}

// A listed name's bytes and the form it is shown and asked for under.
struct ListedName {
    QByteArray raw;
    QString readable;
    bool faithful;
};

// The readable forms of a listing, in its order: faithful names keep their
// text; any other takes the first free numbered form when its own is taken,
// numbered in the order of the bytes, so that the forms do not depend on the
// order the server lists in. Names that are not plain are left out, and
// counted in `refused` where it is given ("." and ".." are no names).
std::vector<ListedName> ReadableNames(const QByteArray& listing, int* refused = nullptr);

} // namespace velmora::ftp_names
