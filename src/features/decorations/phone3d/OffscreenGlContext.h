#pragma once
// An OpenGL ES 3 context without any window or display server: EGL on Mesa's surfaceless
// platform, which a software rasteriser serves when there is no GPU.

#include <expected>
#include <memory>
#include <string>

namespace pal {

class OffscreenGlContext {
public:
    // Fails with a readable reason when there is no EGL, no surfaceless platform or no ES 3 context.
    static std::expected<std::unique_ptr<OffscreenGlContext>, std::string> create();
    ~OffscreenGlContext();
    OffscreenGlContext(const OffscreenGlContext&) = delete;
    OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

    // Makes the context current on the calling thread for the scope's lifetime, then puts back
    // whatever EGL context the thread had. A context is current on one thread at a time.
    class Scope {
    public:
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        explicit operator bool() const { return m_current; }

    private:
        friend class OffscreenGlContext;
        explicit Scope(const OffscreenGlContext& context);
        const OffscreenGlContext& m_context;
        void* m_previousDisplay;
        void* m_previousDraw;
        void* m_previousRead;
        void* m_previousContext;
        unsigned m_previousApi;
        bool m_current = false;
    };
    Scope makeCurrent() const { return Scope(*this); }

    // The renderer's name, as the driver reports it (for logs and benchmarks).
    const std::string& renderer() const { return m_renderer; }

private:
    OffscreenGlContext(void* display, void* context);

    void* m_display; // EGLDisplay, shared by the whole process
    void* m_context; // EGLContext
    std::string m_renderer;
};

} // namespace pal
