// PagePrefetch.cpp - one worker decodes the listed pages; the renderer's decoder takes them over.
#include "PagePrefetch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {

struct PagePrefetch::Shared {
    struct Slot {
        TexturePage page;
        bool done = false;   // the worker is through with it
        bool ok = false;
        bool taken = false;
        PagePixels pixels;
    };
    PageDecoder decoder;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    std::thread worker;
};

PagePrefetch::PagePrefetch(PageDecoder decoder, std::vector<TexturePage> pages) : shared_(std::make_shared<Shared>()) {
    shared_->decoder = std::move(decoder);
    for (TexturePage& p : pages) {
        Shared::Slot s;
        s.page = std::move(p);
        shared_->slots.push_back(std::move(s));
    }
    if (!shared_->decoder) shared_->slots.clear();   // nothing would ever fill them
    if (shared_->slots.empty()) return;
    // The worker holds only a plain pointer: the destructor joins it before the state can go.
    Shared* sh = shared_.get();
    shared_->worker = std::thread([sh] {
        // The slots' pages never change: read without the lock. A slot is taken only once done.
        for (Shared::Slot& s : sh->slots) {
            PagePixels px;
            bool ok = sh->decoder(s.page, px);
            if (ok && !px.rgba && px.buffer.empty() && px.readRows) {
                // A decoder that reads as the renderer uploads: read it all here, ahead.
                px.buffer.resize(std::size_t(std::max(px.width, 0)) * std::size_t(std::max(px.height, 0)) * 4);
                ok = px.readRows(px.buffer.data(), px.height);
                px.readRows = nullptr;
                px.keep.reset();
            }
            {
                std::lock_guard<std::mutex> lock(sh->mutex);
                s.done = true;
                s.ok = ok;
                if (ok) s.pixels = std::move(px);
            }
            sh->changed.notify_all();
        }
    });
}

PagePrefetch::~PagePrefetch() {
    if (shared_->worker.joinable()) shared_->worker.join();
    std::lock_guard<std::mutex> lock(shared_->mutex);
    for (Shared::Slot& s : shared_->slots) {
        s.taken = true;
        s.pixels = PagePixels{};
    }
}

PageDecoder PagePrefetch::decoder() const {
    return [sh = shared_](const TexturePage& page, PagePixels& out) {
        {
            std::unique_lock<std::mutex> lock(sh->mutex);
            for (Shared::Slot& s : sh->slots) {
                if (s.taken || s.page.path != page.path || s.page.width != page.width || s.page.height != page.height)
                    continue;
                sh->changed.wait(lock, [&s] { return s.done; });
                s.taken = true;
                if (!s.ok) break;   // decoded again below, so the caller's decoder says why it fails
                out = std::move(s.pixels);
                s.pixels = PagePixels{};
                return true;
            }
        }
        return sh->decoder && sh->decoder(page, out);
    };
}

}  // namespace engine
