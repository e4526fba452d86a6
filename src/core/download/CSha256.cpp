/*
 * Keeps one libcrypto digest context ready for use from construction on, so one object can hash
 * several streams in turn. Bytes from memory and bytes read from a file both go through Update and
 * add to the same running digest. Finishing turns the binary result into hex text and starts the
 * context again.
 */
#include "core/download/CSha256.h"

#include "platform/Platform.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <vector>

void CSha256::ContextFree::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

CSha256::CSha256()
    : m_pContext(EVP_MD_CTX_new())
{
    if (!m_pContext)
        throw std::bad_alloc();
    Reset();
}

CSha256::~CSha256() = default;

void CSha256::Reset()
{
    // SHA-256 is built into libcrypto: only a context without memory fails here.
    if (EVP_DigestInit_ex(m_pContext.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

void CSha256::Update(const void* data, std::size_t size)
{
    EVP_DigestUpdate(m_pContext.get(), data, size);
}

bool CSha256::UpdateFromFile(int fd, std::uint64_t length)
{
    // At most 1 MiB is held at a time: 2.5 MiB is read as 1, 1 and 0.5 MiB. A length of 0 skips
    // the loop and succeeds.
    std::vector<char> buffer(std::min<std::uint64_t>(length, 1024 * 1024));
    for (std::uint64_t offset = 0; offset < length;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length - offset, buffer.size()));
        if (!platform::ReadFileAt(fd, offset, buffer.data(), n))
            return false;
        Update(buffer.data(), n);
        offset += n;
    }
    return true;
}

std::string CSha256::FinishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_pContext.get(), digest, &size);
    // A finalised context takes no more bytes until it is initialised again.
    Reset();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0xA7 gives "a7".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

std::string CSha256::OfBytes(std::string_view bytes)
{
    CSha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.FinishHex();
}

bool CSha256::IsHexDigest(std::string_view text)
{
    return text.size() == kHexLength && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}
