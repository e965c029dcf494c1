/*
 * Scales 24-bit bitmaps with a filter taken from a shared module in the program folder, falling
 * back to a nearest-neighbour stretch when the module is missing. TResize scales a whole bitmap at
 * once. Its stream variant, RowStream, takes source rows from a decoder on the caller's thread and
 * feeds them to the module's row function on a worker thread, through a ring of rows. The two
 * sides report their progress under one mutex and condition variable. ScaleBitmap tries the
 * filter, then the stretch, and KeepAspectSize works out the size of a picture fitted into a box.
 */
#include "Resize32.h"

#include "Bitmaps.h"

#include "platform/Paths.h"
#include "platform/SharedLibrary.h"
#include "scaler/resize32.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace muralto {

const char* const kScalerModule = "RESIZE32.so";

namespace {

using Plan = Resize32Plan;

// The module, loaded once for the run: scaling is frequent, and a module that is loaded
// and unloaded again for every picture gains nothing.
const SharedLibrary* ScalerModule() {
    // The static is initialised once, on the first call, and kept for the run. A failed open
    // leaves it null, and every TResize made afterwards has no filter.
    static const std::unique_ptr<SharedLibrary> library = [] {
        // By its full path only: a module of that name elsewhere on the search path is
        // never loaded in its place.
        std::string why;
        return SharedLibrary::Open(ProgramFolder() + kScalerModule, why);
    }();
    return library.get();
}

// The source rows live in a ring just deep enough for the filter's window and some slack,
// so the decoder (the caller's thread) and the scaler (a thread of its own) run side by
// side and a picture that will only be shrunk is never held whole.
class RowStream final : public TResize::Stream {
public:
    RowStream(const SharedLibrary& library, int sourceWidth, int sourceHeight, int width,
              int height, int quality)
        : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
        // Each module function is looked up by name. If any is missing, the constructor returns
        // with plan still null, which Ready reports and StartStream turns into a null stream.
        plan_ = reinterpret_cast<Resize32PlanFn>(library.Symbol("resize32_plan"));
        needed_ = reinterpret_cast<Resize32RowsNeededFn>(library.Symbol("resize32_rows_needed"));
        first_ = reinterpret_cast<Resize32FirstRowFn>(library.Symbol("resize32_first_row"));
        row_ = reinterpret_cast<Resize32RowFn>(library.Symbol("resize32_row"));
        free_ = reinterpret_cast<Resize32FreeFn>(library.Symbol("resize32_free"));
        if (!plan_ || !needed_ || !first_ || !row_ || !free_)
            return;
        out_.reset(mtgdi_create(width, height, MT_PF24));
        // The output bitmap is made first; without it no plan is asked for.
        plan = out_ ? plan_(sourceWidth, sourceHeight, width, height, quality) : nullptr;
        if (!plan)
            return;
        // The window is the largest span between first_ and needed_ over all output rows. The ring
        // holds that many rows plus slack, but never more rows than the picture has.
        int window = 1;
        for (int y = 0; y < height; ++y)
            window = std::max(window, needed_(plan, y) - first_(plan, y));
        ringRows_ = std::min(sourceHeight, window + kSlack);
        stride_ = size_t(sourceWidth) * 3;
        ring_.resize(size_t(ringRows_) * stride_);
        // rows_ maps each source row to its ring slot and is filled in by Row as rows are handed
        // over; the module reads source rows through it.
        rows_.assign(size_t(sourceHeight), nullptr);
        // The worker starts only after every member it uses is set up.
        worker_ = std::thread([this] { Work(); });
    }
    // Setting abandoned_ wakes a waiting decoder or worker and makes the worker return, so
    // destroying a stream before Finish does not block forever. The plan is freed only after the
    // worker has stopped.
    ~RowStream() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            abandoned_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable())
            worker_.join();
        if (plan)
            free_(plan);
    }
    bool Ready() const { return plan != nullptr; }

    uint8_t* Row(int y) override {
        if (y < 0 || y >= sourceHeight_)
            return nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        // complete_ counts the source rows written: asking for row y means rows 0 to y - 1 are
        // done, which may be enough for the worker's next output row.
        complete_ = y;
        if (scalerWaiting_)
            changed_.notify_all();
        // The slot of row y is free once no output row still needs row y - ringRows_.
        if (y >= lowest_ + ringRows_) {
            decoderWaiting_ = true;
            // Waits for the worker to raise lowest_. For example, with 40 ring rows and lowest_ at
            // 10, row 50 must wait, because its slot (50 % 40 = 10) still holds source row 10.
            changed_.wait(lock, [&] { return y < lowest_ + ringRows_ || abandoned_; });
            decoderWaiting_ = false;
        }
        // After an abandoned wait the slot is still returned, so the decoder's write has somewhere
        // to go.
        uint8_t* row = ring_.data() + size_t(y % ringRows_) * stride_;
        rows_[size_t(y)] = row;
        return row;
    }
    BitmapPtr Finish() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Marking every source row complete lets the worker finish the remaining output rows,
            // after which out_ is fully written.
            complete_ = sourceHeight_;
        }
        changed_.notify_all();
        if (worker_.joinable())
            worker_.join();
        return std::move(out_);
    }

private:
    static constexpr int kSlack = 32;

    void Work() {
        std::vector<int32_t> scratch(size_t(sourceWidth_) * 3 + size_t(sourceWidth_) * 3 / 4 + 4);
        const int height = mtgdi_height(out_.get());
        for (int y = 0; y < height; ++y) {
            const int needed = needed_(plan, y);
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The worker sleeps until the decoder has handed over as many rows from the top as
                // needed_ says output row y requires.
                if (complete_ < needed) {
                    scalerWaiting_ = true;
                    changed_.wait(lock, [&] { return complete_ >= needed || abandoned_; });
                    scalerWaiting_ = false;
                }
                if (abandoned_)
                    return;
            }
            // This call runs without the lock, so the decoder can keep writing into free slots
            // while the row is filtered.
            row_(plan, rows_.data(), mtgdi_scanline(out_.get(), y), y, scratch.data());
            // The first source row the next output row needs becomes lowest_, which frees every
            // slot below it. After the last output row, lowest_ is the picture's height and all
            // slots are free.
            const int lowest = y + 1 < height ? first_(plan, y + 1) : sourceHeight_;
            std::lock_guard<std::mutex> lock(mutex_);
            lowest_ = lowest;
            if (decoderWaiting_)
                changed_.notify_all();
        }
    }

    const int sourceWidth_, sourceHeight_;
    BitmapPtr out_;
    Plan* plan = nullptr;
    Resize32PlanFn plan_ = nullptr;
    Resize32RowsNeededFn needed_ = nullptr;
    Resize32FirstRowFn first_ = nullptr;
    Resize32RowFn row_ = nullptr;
    Resize32FreeFn free_ = nullptr;
    int ringRows_ = 0;
    size_t stride_ = 0;
    std::vector<uint8_t> ring_;
    std::vector<const uint8_t*> rows_; // source row -> its slot in the ring
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int complete_ = 0, lowest_ = 0;
    bool scalerWaiting_ = false, decoderWaiting_ = false, abandoned_ = false;
};

} // namespace

std::unique_ptr<TResize::Stream> TResize::StartStream(int sourceWidth, int sourceHeight, int width,
                                                      int height, int quality) {
    // A missing module or any size below one pixel gives no stream.
    if (!library_ || sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1)
        return nullptr;
    auto stream =
        std::make_unique<RowStream>(*library_, sourceWidth, sourceHeight, width, height, quality);
    if (!stream->Ready())
        return nullptr;
    return stream;
}

// Every TResize shares the one module. Only the whole-bitmap function is looked up here; the
// stream functions are looked up when a stream starts.
TResize::TResize() : library_(ScalerModule()) {
    if (library_)
        scale_ = reinterpret_cast<Resize32ScaleFn>(library_->Symbol("resize32_scale"));
}

TResize::~TResize() = default;

bool TResize::Resize(BitmapPtr& bitmap, int width, int height, int quality) {
    if (!scale_ || !bitmap)
        return false;
    // The module's scaler is only given 24-bit bitmaps; other formats are converted first.
    if (mtgdi_format(bitmap.get()) != MT_PF24)
        bitmap.reset(mtgdi_convert(bitmap.get(), MT_PF24));
    BitmapPtr scaled(scale_(bitmap.get(), width, height, quality));
    // On failure the bitmap is left unscaled, though possibly already converted.
    if (!scaled)
        return false;
    bitmap = std::move(scaled);
    return true;
}

BitmapPtr StretchNearest(const MTBitmap* source, int width, int height) {
    BitmapPtr out(mtgdi_create(width, height, MT_PF24));
    if (!out)
        return nullptr;
    const int sw = mtgdi_width(source), sh = mtgdi_height(source);
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = int((int64_t(x) * 2 + 1) * sw / (int64_t(width) * 2));
    for (int y = 0; y < height; ++y) {
        // Rows use the same centre mapping, and each pixel is copied as three bytes, so the source
        // must be 24-bit.
        const int sy = int((int64_t(y) * 2 + 1) * sh / (int64_t(height) * 2));
        const uint8_t* src = mtgdi_scanline_const(source, sy);
        uint8_t* dst = mtgdi_scanline(out.get(), y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + 3 * columns[size_t(x)];
            dst[3 * x] = p[0];
            dst[3 * x + 1] = p[1];
            dst[3 * x + 2] = p[2];
        }
    }
    return out;
}

bool ScaleBitmap(BitmapPtr& bitmap, int width, int height, int quality) {
    width = std::max(1, width);
    height = std::max(1, height);
    // The bitmap is made 24-bit first, since StretchNearest reads three bytes per pixel.
    ConvertTo(bitmap, MT_PF24);
    TResize scaler;
    if (scaler.Resize(bitmap, width, height, quality))
        return true;
    // When there is no module or its scaling fails, the stretch is used instead.
    BitmapPtr stretched = StretchNearest(bitmap.get(), width, height);
    if (!stretched)
        return false;
    bitmap = std::move(stretched);
    return true;
}

void KeepAspectSize(int bw, int bh, int W, int H, int& outW, int& outH) {
    outW = bw;
    outH = bh;
    // Nothing changes for an empty picture or one already the box's size.
    if (bw < 1 || bh < 1 || (bw == W && bh == H))
        return;
    const double r = double(bh) / bw;
    const int widthForH = std::max(1, int(H / r));
    const int heightForW = std::max(1, int(r * W));
    // When one side equals the box, the picture stays as it is unless the other side overflows;
    // then that side is brought to the box. For example, 300 x 200 in a 200 x 200 box becomes 200
    // x 133.
    if (bw == W || bh == H) {
        // A picture that already fits one side is only ever made smaller.
        if (bh == H && W < bw) {
            outW = W;
            outH = heightForW;
        }
        if (outW == W && H < outH) {
            outW = widthForH;
            outH = H;
        }
        return;
    }
    // Otherwise the longer side is fitted to the box first. For example, 4000 x 3000 in 200 x 200
    // is landscape and becomes 200 x 150, while 1000 x 3000 is portrait and becomes 66 x 200.
    // Sizes are rounded down. A picture smaller than the box is enlarged here; ReadPictureInBox
    // only calls this for larger ones.
    const bool landscape = r <= 1;
    int cw = landscape ? W : widthForH, ch = landscape ? heightForW : H;
    // If fitting the longer side makes the other overflow, the other side is fitted instead. For
    // example, 400 x 300 in 200 x 100 first gives 200 x 150, which is too tall, so it becomes 133
    // x 100.
    if (cw == W && H < heightForW) {
        cw = widthForH;
        ch = H;
    } else if (ch == H && W < widthForH) {
        cw = W;
        ch = heightForW;
    }
    outW = std::max(1, cw);
    outH = std::max(1, ch);
}

} // namespace muralto
