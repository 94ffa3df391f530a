#include "features/decorations/phone3d/OffscreenGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <charconv>
#include <string_view>

namespace pal {

namespace {

bool hasExtension(const char* list, std::string_view name)
{
    if (list == nullptr)
        return false;
    for (std::string_view rest(list); !rest.empty();) {
        const auto space = rest.find(' ');
        if (rest.substr(0, space) == name)
            return true;
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

std::string eglFailure(std::string_view what)
{
    char code[8] = {};
    std::to_chars(code, code + sizeof code - 1, unsigned(eglGetError()), 16);
    return std::string(what) + " (EGL error 0x" + code + ")";
}

struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string failure;
};

SharedDisplay openDisplay()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return {EGL_NO_DISPLAY, "EGL has no surfaceless platform (is Mesa's libegl-mesa0 installed?)"};
    const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return {EGL_NO_DISPLAY, eglFailure("no surfaceless EGL display")};
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE)
        return {EGL_NO_DISPLAY, eglFailure("the surfaceless EGL display could not be initialised")};
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context"))
        return {EGL_NO_DISPLAY, "the EGL display cannot make a context current without a surface"};
    return {display, {}};
}

// One display for the whole process, never terminated: every context made on the surfaceless
// platform shares it, and terminating it would pull it away from contexts on other threads.
const SharedDisplay& sharedDisplay()
{
    static const SharedDisplay shared = openDisplay();
    return shared;
}

} // namespace

std::expected<std::unique_ptr<OffscreenGlContext>, std::string> OffscreenGlContext::create()
{
    const SharedDisplay& shared = sharedDisplay();
    if (shared.display == EGL_NO_DISPLAY)
        return std::unexpected(shared.failure);
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return std::unexpected(eglFailure("EGL cannot create OpenGL ES contexts"));

    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!hasExtension(eglQueryString(shared.display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(shared.display, wanted, &config, 1, &count) != EGL_TRUE || count < 1)
            return std::unexpected(eglFailure("EGL offers no configuration for OpenGL ES 3"));
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    const EGLContext context = eglCreateContext(shared.display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return std::unexpected(eglFailure("no OpenGL ES 3 context"));

    std::unique_ptr<OffscreenGlContext> made(new OffscreenGlContext(shared.display, context));
    const Scope scope = made->makeCurrent();
    if (!scope)
        return std::unexpected(eglFailure("the OpenGL ES 3 context cannot be made current"));
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        made->m_renderer = name;
    return made;
}

OffscreenGlContext::OffscreenGlContext(void* display, void* context) : m_display(display), m_context(context) {}

OffscreenGlContext::~OffscreenGlContext()
{
    eglDestroyContext(m_display, m_context);
}

OffscreenGlContext::Scope::Scope(const OffscreenGlContext& context)
    : m_context(context),
      m_previousDisplay(eglGetCurrentDisplay()),
      m_previousDraw(eglGetCurrentSurface(EGL_DRAW)),
      m_previousRead(eglGetCurrentSurface(EGL_READ)),
      m_previousContext(eglGetCurrentContext()),
      m_previousApi(eglQueryAPI())
{
    eglBindAPI(EGL_OPENGL_ES_API);
    m_current = eglMakeCurrent(context.m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, context.m_context) == EGL_TRUE;
}

OffscreenGlContext::Scope::~Scope()
{
    if (m_previousContext != EGL_NO_CONTEXT) {
        eglBindAPI(m_previousApi);
        eglMakeCurrent(m_previousDisplay, m_previousDraw, m_previousRead, m_previousContext);
        return;
    }
    eglMakeCurrent(m_context.m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglBindAPI(m_previousApi);
}

} // namespace pal
