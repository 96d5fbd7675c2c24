#include "player/packed_state.h"

#include <zstd.h>

namespace Demo {
namespace {

// zstd's fastest regular level: a few hundred megabytes a second, and state this regular
// packs several times smaller even so.
constexpr int packLevel = 1;

// One context of each kind per thread, kept: making one costs more than packing a small state.
struct Contexts {
    ZSTD_CCtx* pack = ZSTD_createCCtx();
    ZSTD_DCtx* unpack = ZSTD_createDCtx();
    Contexts() {
        ZSTD_CCtx_setParameter(pack, ZSTD_c_compressionLevel, packLevel);
        ZSTD_CCtx_setParameter(pack, ZSTD_c_checksumFlag, 1);
    }
    ~Contexts() {
        ZSTD_freeCCtx(pack);
        ZSTD_freeDCtx(unpack);
    }
};

Contexts& contexts() {
    thread_local Contexts kept;
    return kept;
}

}  // namespace

PackedState packState(const StateBytes& bytes) {
    PackedState state;
    state.size = bytes.size();
    state.packed.resize(ZSTD_compressBound(bytes.size()));
    const size_t written = ZSTD_compress2(contexts().pack, state.packed.data(), state.packed.size(),
                                          bytes.data(), bytes.size());
    // Packing into a buffer of the bound's size cannot fail short of running out of memory,
    // which would have thrown already.
    state.packed.resize(ZSTD_isError(written) ? 0 : written);
    state.packed.shrink_to_fit();
    return state;
}

bool unpackState(const PackedState& state, StateBytes& out) {
    const unsigned long long size = ZSTD_getFrameContentSize(state.packed.data(), state.packed.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size != state.size) return false;
    StateBytes bytes(state.size);
    const size_t read = ZSTD_decompressDCtx(contexts().unpack, bytes.data(), bytes.size(),
                                            state.packed.data(), state.packed.size());
    if (ZSTD_isError(read) || read != state.size) return false;
    out.swap(bytes);
    return true;
}

}  // namespace Demo
