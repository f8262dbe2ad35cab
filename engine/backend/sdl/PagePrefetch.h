// PagePrefetch.h - the pages of the first frame decoded on a thread of their own while the window
// and its GL context are being made (the main thread waits in the driver then), so the first frame
// only uploads them.
#pragma once

#include <memory>
#include <vector>

#include "engine/backend/gles2/Gles2Renderer.h"
#include "engine/core/TexturePage.h"

namespace engine {

class PagePrefetch {
public:
    // Starts decoding `pages` in order with `decoder` on one worker thread, whole (a decoder that
    // hands out rows to be read later is read to the end there). The decoder must be safe to call
    // from that thread.
    PagePrefetch(PageDecoder decoder, std::vector<TexturePage> pages);
    // Waits for the worker; pixels nobody took are freed.
    ~PagePrefetch();
    PagePrefetch(const PagePrefetch&) = delete;
    PagePrefetch& operator=(const PagePrefetch&) = delete;

    // A decoder for the renderer: a page decoded ahead is handed over once (waiting for the worker
    // if it is not done yet); any other page, the same page asked again (after a lost context) and
    // a page the worker could not decode are decoded with the decoder given, on the caller's thread.
    // It stays usable after the prefetch is gone.
    PageDecoder decoder() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace engine
