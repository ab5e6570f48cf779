/*
 * Runs a function on a worker thread and brings its outcome back to the starting thread as a
 * posted message. StartWork makes a message-only window and starts the thread, which wraps the
 * result or the error text in a heap-allocated Answer and posts it. Procedure receives it on the
 * window's thread and calls Finish, which joins the worker and runs the answer. The worker holds
 * the window handle and the two functions but no pointer to the task, so Abandon can detach it at
 * any moment.
 */
#include "ui/background_task.h"

#include <commctrl.h>

#include "core/worker.h"

namespace orvane::ui {

namespace {

constexpr wchar_t kClassName[] = L"OrvaneBackgroundTask";
// lParam: the answer (new Answer), which the receiver takes over.
constexpr UINT kAnswered = WM_APP + 0x61;

} // namespace

BackgroundTask::~BackgroundTask() {
    Abandon();
}

void BackgroundTask::Abandon() noexcept {
    // Nothing of the task's own is touched by a run still going: it posts to the window,
    // which is gone, and drops its answer.
    if (thread_.joinable()) thread_.detach();
    // Answers already posted are freed in WM_NCDESTROY; once the window is gone a post fails and
    // the worker deletes its own answer.
    window_.reset();
    if (busyWindow_) {
        ::RemoveWindowSubclass(busyWindow_, BusyCursorProc, reinterpret_cast<UINT_PTR>(this));
        busyWindow_ = nullptr;
    }
    running_ = false;
}

bool BackgroundTask::StartWork(std::function<Answer()> work, std::function<void(const std::wstring&)> failed,
                               HWND busyWindow) {
    // running_ stays true until the answer's handler has returned, so a start made from inside
    // that handler is refused too.
    if (running_) return false;
    if (!window_) {
        // The class is registered once per process; if that failed, CreateWindowExW fails below
        // and the start returns false.
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kClassName;
            return ::RegisterClassExW(&windowClass) != 0;
        }();
        (void)registered;
        // The window belongs to the calling thread, so that thread's message loop is the one that
        // delivers the answer.
        window_.reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr));
        if (!window_) return false;
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Assigning to a std::thread that is still joinable would call std::terminate.
    if (thread_.joinable()) thread_.join(); // the last run's thread, already ended
    const HWND target = window_.get();
    thread_ = std::thread([target, work = std::move(work), failed = std::move(failed)]() noexcept {
        Answer* answer = nullptr;
        try {
            answer = new Answer(work());
        } catch (...) {
            // Building the failure answer can throw as well, for example when memory is short; a
            // null pointer is then posted and neither handler is called.
            try {
                answer = new Answer([failed, message = core::CurrentExceptionMessage()] { failed(message); });
            } catch (...) {
                answer = nullptr;
            }
        }
        // An empty answer still ends the run.
        if (!::PostMessageW(target, kAnswered, 0, reinterpret_cast<LPARAM>(answer))) delete answer;
    });
    running_ = true;
    // The task's address is the subclass id, so several tasks can share one busy window. If
    // subclassing fails, the run goes on without a wait cursor.
    if (busyWindow && ::SetWindowSubclass(busyWindow, BusyCursorProc, reinterpret_cast<UINT_PTR>(this), 0)) {
        busyWindow_ = busyWindow;
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
    return true;
}

void BackgroundTask::Finish(Answer& answer) noexcept {
    if (thread_.joinable()) thread_.join();
    // The wait cursor ends before the answer runs, so a message box opened by a handler does not
    // appear under it.
    if (busyWindow_) {
        ::RemoveWindowSubclass(busyWindow_, BusyCursorProc, reinterpret_cast<UINT_PTR>(this));
        busyWindow_ = nullptr;
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    try {
        if (answer) answer();
    } catch (...) {
        // The handlers show their own failures; nothing more can be said here.
    }
    running_ = false;
}

LRESULT CALLBACK BackgroundTask::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == kAnswered) {
        // Ownership is taken first, so the answer is freed even when no task is attached to the
        // window. A null answer becomes the empty `none`, which Finish skips while still clearing
        // running_.
        const std::unique_ptr<Answer> answer(reinterpret_cast<Answer*>(lParam));
        Answer none;
        if (auto* task = reinterpret_cast<BackgroundTask*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            task->Finish(answer ? *answer : none);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // Answers that came too late: dropped.
        MSG pending;
        while (::PeekMessageW(&pending, hwnd, kAnswered, kAnswered, PM_REMOVE))
            delete reinterpret_cast<Answer*>(pending.lParam);
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK BackgroundTask::BusyCursorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR, DWORD_PTR) noexcept {
    // Only the client area is overridden; the borders keep their sizing cursors.
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace orvane::ui
