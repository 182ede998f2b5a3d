#include "ssh/compression.h"

#include <zlib.h>

namespace qw::ssh {

// `live` tells whether zlib's state needs freeing; a stream that failed
// stays live until it is destroyed.
struct Deflater::Stream {
    z_stream z{};
    bool live = false;
};
struct Inflater::Stream {
    z_stream z{};
    bool live = false;
};

Deflater::Deflater() : s_(std::make_unique<Stream>()) { ok_ = s_->live = deflateInit(&s_->z, 6) == Z_OK; }
Deflater::~Deflater() {
    if (s_->live) deflateEnd(&s_->z);
}

bool Deflater::Compress(const uint8_t* p, size_t n, Bytes& out) {
    if (!ok_) return false;
    out.clear();
    z_stream& z = s_->z;
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = uInt(n);
    uint8_t chunk[4096];
    do {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        int rc = deflate(&z, Z_PARTIAL_FLUSH);
        if (rc != Z_OK && rc != Z_BUF_ERROR) return ok_ = false;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (z.avail_out == 0 || z.avail_in > 0);
    return true;
}

Inflater::Inflater() : s_(std::make_unique<Stream>()) { ok_ = s_->live = inflateInit(&s_->z) == Z_OK; }
Inflater::~Inflater() {
    if (s_->live) inflateEnd(&s_->z);
}

bool Inflater::Decompress(const uint8_t* p, size_t n, Bytes& out, size_t limit) {
    if (!ok_) return false;
    out.clear();
    z_stream& z = s_->z;
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = uInt(n);
    uint8_t chunk[8192];
    while (true) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        int rc = inflate(&z, Z_SYNC_FLUSH);
        size_t got = sizeof chunk - z.avail_out;
        if (out.size() + got > limit) return ok_ = false;
        out.insert(out.end(), chunk, chunk + got);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // all input used
        if (rc != Z_OK) return ok_ = false;
        if (z.avail_in == 0 && z.avail_out != 0) break;
    }
    return true;
}

}  // namespace qw::ssh
