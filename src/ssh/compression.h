#pragma once
// zlib streams (RFC 1950) as SSH uses them: one stream per direction for
// the whole connection, flushed at the end of every packet.
#include <memory>

#include "ssh/wire.h"

namespace qw::ssh {

class Deflater {
public:
    Deflater();
    ~Deflater();
    bool ok() const { return ok_; }
    // Compresses one packet's payload and flushes it.
    bool Compress(const uint8_t* p, size_t n, Bytes& out);

private:
    struct Stream;
    std::unique_ptr<Stream> s_;
    bool ok_ = false;
};

class Inflater {
public:
    Inflater();
    ~Inflater();
    bool ok() const { return ok_; }
    // Inflates one packet's payload; fails when the result would exceed
    // `limit` bytes or the data is corrupt.
    bool Decompress(const uint8_t* p, size_t n, Bytes& out, size_t limit);

private:
    struct Stream;
    std::unique_ptr<Stream> s_;
    bool ok_ = false;
};

}  // namespace qw::ssh
