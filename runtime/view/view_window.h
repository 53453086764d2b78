#pragma once
// The child window that shows one page: it paints the newest screencast frame and turns the
// user's mouse and keyboard into DevTools input events of the page's session.

#include "view/page_dialog.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rt {

// Sends one DevTools command of the page's session (GUI thread): method and params.
using SendCommand = std::function<void(const std::string& method, nlohmann::json params)>;

// Called once with the command's reply on the GUI thread: ok is false when the command failed
// or the connection closed; result is the reply's "result" object (empty when !ok).
using CommandReply = std::function<void(bool ok, const nlohmann::json& result)>;
// Sends one DevTools command of the page's session and reports its reply (GUI thread).
using SendCommandWithReply =
    std::function<void(const std::string& method, nlohmann::json params, CommandReply reply)>;

// Reads the selected text where the keyboard is (the focused frame's, whichever process holds
// it) and, for a cut, deletes it where it is editable; done runs once later on the GUI thread
// with the text ("" for none), or never when the page went.
using SelectionReader =
    std::function<void(bool cut, std::function<void(const std::string& text)> done)>;

// The host's first look at a key that may be a shortcut (IsAcceleratorKey): message is
// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP. Returns true when the host used the key.
// Called synchronously while the message is processed; the host may destroy the view meanwhile.
using AcceleratorKeyHandler = std::function<bool(UINT message, unsigned virtualKey, LPARAM lParam)>;

using JpegBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A frame's pixels: either bytes handed over as a vector, or the decoder's own buffer, adopted
// as it is. Under Wine a fresh buffer of a few megabytes costs more than a third of the decode
// itself (its pages are mapped and faulted in anew each time), so decoded frames get no copy.
class PixelBuffer {
public:
    using Release = void (*)(void*);

    PixelBuffer() = default;
    PixelBuffer(std::vector<uint8_t> bytes) // NOLINT(google-explicit-constructor): a value
        : owned_(std::move(bytes)), data_(owned_.data()), size_(owned_.size()) {}
    PixelBuffer(uint8_t* adopted, size_t size, Release release)
        : adopted_(adopted, release), data_(adopted), size_(adopted ? size : 0) {}

    const uint8_t* data() const { return data_; }
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }
    uint8_t operator[](size_t at) const { return data_[at]; }

private:
    std::vector<uint8_t> owned_;
    std::unique_ptr<uint8_t, Release> adopted_{nullptr, nullptr};
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

struct DecodedFrame {
    int width = 0, height = 0;
    PixelBuffer bgra; /* top-down 32-bit */
    // The compressed frame the pixels came from (null for frames made of pixels): a hidden
    // view keeps only this, a tenth of the pixels' size or less, and decodes it when shown.
    JpegBytes jpeg;
    // Frames are numbered as they are made. One compared with the frame before it records that
    // frame's number and the rectangle holding every pixel that differs (empty: none), so that
    // a view showing the earlier frame repaints only that: most frames change a small part of
    // the page (a caret, a spinner, an animation), and every painted pixel costs twice more on
    // its way to the screen.
    uint64_t number = 0;
    uint64_t comparedWith = 0; // 0: compared with nothing, everything counts as changed
    RECT changed{};
};

// Gives the frame its number and, when there is a previous frame, what changed since it.
void NumberFrame(DecodedFrame& frame, const DecodedFrame* previous);

// The smallest rectangle holding every pixel in which the frames differ: empty when they are
// the same, the whole frame when their sizes differ.
RECT ChangedArea(const DecodedFrame& before, const DecodedFrame& after);

// The frame's pixels scaled to width x height (bilinear), in a buffer of the frame pool; empty
// for a damaged frame or a size of nothing.
PixelBuffer ScaleFrame(const DecodedFrame& frame, int width, int height);

// Decodes a Page.screencastFrame's base64 JPEG; safe on any thread (call it on the reader
// thread), as long as previous, the page's frame before it if any, is not changed meanwhile.
// Returns null for data that is not a decodable JPEG.
std::shared_ptr<const DecodedFrame> DecodeScreencastFrame(const std::string& base64Jpeg,
                                                          const DecodedFrame* previous = nullptr);
// The same for JPEG bytes.
std::shared_ptr<const DecodedFrame> DecodeJpegFrame(JpegBytes jpeg);

class ViewWindow {
public:
    ViewWindow(HWND parent, SendCommand send); // creates the child window (hidden)
    ~ViewWindow();                             // destroys it
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    HWND Handle() const;
    void SetBounds(const RECT& bounds); // parent client coordinates
    // A hidden view lets its pixels go and keeps the newest frame compressed; showing it again
    // paints that frame at once, as it was.
    void SetVisible(bool visible);
    void SetZoom(double zoom); // input coordinates are divided by it
    void PresentFrame(std::shared_ptr<const DecodedFrame> frame); // GUI thread; paints newest
    void SetCursorKind(const std::string& cssCursor);             // "pointer", "text", "default"...

    // Copy and cut need the page's selected text back: the controller gives the view a sender
    // that reports replies. Without one, Ctrl+C and Ctrl+X do nothing (paste still works).
    void SetSendWithReply(SendCommandWithReply sendWithReply);
    // Copy and cut take the selection through it when set: it knows the page's frames.
    void SetSelectionReader(SelectionReader reader);
    // The Windows clipboard, for the page's own editing commands: text as the page has it.
    bool PutOnClipboard(const std::string& pageText);
    std::string ClipboardTextForPage();

    // Keys the host may take before the page sees them. Without a handler every key goes on.
    void SetAcceleratorKeyHandler(AcceleratorKeyHandler handler);
    // Gives the view the keyboard focus when it is shown (to its dialog, while one is open).
    void Focus();

    // The page's dialog, over the view's top: it hides and moves with the view, and has the
    // keyboard whenever the view would. One at a time: a new one replaces an open one, which
    // answers nothing. done runs once with the user's answer; not for a dialog that
    // CloseDialog or the view's end takes away.
    void ShowDialog(DialogRequest request, DialogDone done);
    void CloseDialog();
    HWND DialogHandle() const;

    struct State; // the window procedure's record; defined in view_state.h

private:
    std::shared_ptr<State> state_;
};

} // namespace rt
