/*
 * Encrypts and decrypts short texts with a key kept in a file of its own. Protect and Reveal both
 * go through LoadKey, which reads the key once and keeps it in key_ until the destructor wipes it.
 * Only Protect lets LoadKey make a missing key file, by way of CreateKeyFile.
 */
#include "settings/secret_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString kPrefix = QStringLiteral("enc1:");

// sodium_init returns 0 at first and 1 when the library is already set up, so only a negative
// result is a failure. The static keeps the answer for later calls.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked; the loop then goes on from where it stopped.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates the key file with a fresh key. The key is written whole into a
// private temporary file and linked into place, so no other process ever sees
// a partly written key; when another process got there first, its key wins.
bool CreateKeyFile(const QString& path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);

    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    QByteArray tmp =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.settings.key.XXXXXX"));
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        sodium_memzero(key, sizeof key);
        return false;
    }
    ::fchmod(fd, 0600);
    // fsync comes before the link, so the final name is not given to a key whose bytes have not
    // reached the disk.
    const bool written = WriteAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    bool ok = false;
    if (written) {
        // link fails with EEXIST when the name is taken, where a rename would replace the other
        // key. That failure counts as success, since a key file is there.
        ok = ::link(tmp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
    }
    ::unlink(tmp.constData());
    return ok;
}

} // namespace

SecretBox::SecretBox(QString keyFile)
    : keyFile_(keyFile.isEmpty() ? DefaultKeyFile() : std::move(keyFile)) {}

SecretBox::~SecretBox() {
    if (!key_.isEmpty()) sodium_memzero(key_.data(), static_cast<size_t>(key_.size()));
}

QString SecretBox::DefaultKeyFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmora/settings.key");
}

bool SecretBox::IsProtected(const QString& stored) {
    return stored.startsWith(kPrefix);
}

bool SecretBox::LoadKey(bool create) {
    if (!key_.isEmpty()) return true;
    if (!SodiumReady()) return false;
    if (!QFileInfo::exists(keyFile_)) {
        if (!create || !CreateKeyFile(keyFile_)) return false;
    }
    QFile file(keyFile_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Asks for one byte more than a key has: a file that is too long yields 33 bytes instead of 32
    // and is turned down like a short one.
    QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES) {
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
        return false;
    }
    key_ = key;
    return true;
}

std::optional<QString> SecretBox::Protect(const QString& clear) {
    if (clear.isEmpty()) return QString();
    if (!LoadKey(true)) return std::nullopt;
    QByteArray message = clear.toUtf8();
    // Nonce, authentication tag and ciphertext share one buffer: 8 bytes of text make 24 + 16 + 8
    // = 48, which is 64 base64 characters and 69 with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh nonce for each call, as one key must not use a nonce twice; equal texts therefore
    // get different stored forms.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key_.constData()));
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> SecretBox::Reveal(const QString& stored) {
    if (!IsProtected(stored)) return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Bad base64 decodes to an empty array and ends here as too short. No key is made on this
    // path: a new one could not open an old box.
    if (box.size() < overhead || !LoadKey(false)) return std::nullopt;
    QByteArray message(box.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(key_.constData())) != 0) {
        return std::nullopt;
    }
    const QString clear = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return clear;
}

} // namespace velmora
