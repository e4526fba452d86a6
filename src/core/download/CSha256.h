#pragma once

// SHA-256 of bytes as they come, on OpenSSL's libcrypto (which libcurl links already): a
// download's digest is made beside its writes, so that checking it against a published
// list costs no second reading of the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

class CSha256 final
{
public:
    // Hex digits of a digest.
    static constexpr std::size_t kHexLength = 64;

    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    // Starts again, as if nothing had been given.
    void Reset();
    void Update(const void* data, std::size_t size);
    // Adds length bytes of the open file fd from offset 0, read without moving its offset.
    // False (errno set) when they cannot be read; the digest is then of no use until Reset.
    bool UpdateFromFile(int fd, std::uint64_t length);
    // The digest of what was given, in lower-case hex; the object starts again afterwards.
    std::string FinishHex();

    static std::string OfBytes(std::string_view bytes);
    // Whether text is a digest in hex (either case).
    static bool IsHexDigest(std::string_view text);

private:
    struct ContextFree
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_pContext;
};
