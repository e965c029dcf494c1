#include "OutStream.h"

#include <algorithm>

namespace muralto {

TOutStream::TOutStream(TMemoryStream& window, TByteSink& sink, size_t windowSize)
    : window_(window), sink_(&sink), windowSize_(windowSize) {
    window_.Clear();
    window_.Reserve(windowSize);
}

void TOutStream::WriteInt32At(uint64_t at, int32_t value) {
    const auto v = uint32_t(value);
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    const std::string_view all(bytes, 4);
    // The part already handed over is written again in the sink, the rest in the window.
    const size_t inSink = at < handedOver_ ? size_t(std::min<uint64_t>(handedOver_ - at, 4)) : 0;
    if (inSink)
        sink_->Overwrite(at, all.substr(0, inSink));
    if (inSink < 4) {
        const size_t end = window_.Position();
        window_.Seek(size_t(at + inSink - handedOver_));
        window_.Write(all.substr(inSink));
        window_.Seek(end);
    }
}

void TOutStream::HandOver() {
    sink_->Append(window_.Bytes());
    handedOver_ += window_.Size();
    window_.Clear(); // keeps its room: the next window reuses the same memory
}

} // namespace muralto
