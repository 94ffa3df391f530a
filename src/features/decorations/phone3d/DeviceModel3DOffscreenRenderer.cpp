#include "features/decorations/phone3d/DeviceModel3DOffscreenRenderer.h"

#include "features/decorations/phone3d/OffscreenGlContext.h"
#include "platform/image/ImageBuffer.h"
#include "platform/log/AppLog.h"

#include <GLES3/gl3.h>

#include <QMatrix3x3>
#include <QVector4D>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pal {

namespace {

constexpr int wantedSamples = 4;

constexpr const char* vertexShaderSource = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uClipFromModel;
uniform mat4 uWorldFromModel;
uniform mat3 uWorldNormalFromModel;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vWorldPosition = (uWorldFromModel * vec4(aPosition, 1.0)).xyz;
    vNormal = uWorldNormalFromModel * aNormal;
    vUv = aUv;
    gl_Position = uClipFromModel * vec4(aPosition, 1.0);
}
)";

// One source, compiled per kind of material: a software rasteriser runs every instruction of a
// shader for every pixel, branches not taken included, so each variant holds only what its
// material needs. The display's variant (constant, textured, shown as it is) is a bare texture
// read. Lighting happens in linear light; colours arrive and leave sRGB-encoded. Images hold
// the program's B, G, R, A bytes, uploaded as R, G, B, A, hence the swizzles; the output is
// swizzled the same way so that read-back bytes are the image's bytes.
constexpr const char* fragmentShaderSource = R"(
precision highp float;
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uDiffuseTexture;
uniform vec3 uDiffuseColor;
uniform float uDiffuseIntensity;
uniform sampler2D uEmissionTexture;
uniform vec3 uEmissionColor;
uniform float uEmissionIntensity;
uniform float uRoughness;
uniform float uMetalness;
uniform float uStudio;
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uEnvironment;
uniform vec3 uLightPosition[2];
uniform vec3 uLightColor[2];
out vec4 fragColor;

const float PI = 3.14159265;

vec3 toLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

vec3 toEncoded(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

// The studio seen in direction r (world space; the camera looks along +z), blurred by roughness.
vec3 studio(vec3 r, float roughness) {
    float sharpness = mix(90.0, 2.0, roughness);
    float peak = mix(1.0, 0.2, roughness);
    vec3 c = mix(vec3(0.01), vec3(0.16), smoothstep(-0.4, 0.8, r.y));
    c += vec3(2.4) * peak * pow(max(dot(r, normalize(vec3(-0.45, 0.6, -0.65))), 0.0), sharpness);
    c += vec3(0.85, 0.92, 1.0) * peak * pow(max(dot(r, normalize(vec3(0.85, 0.1, -0.5))), 0.0), sharpness * 0.5);
    return c;
}

void main() {
#if DIFFUSE_TEXTURED
    vec3 diffuse = texture(uDiffuseTexture, vUv).bgr;
#else
    vec3 diffuse = uDiffuseColor;
#endif
#if EMISSION_TEXTURED
    vec3 emission = texture(uEmissionTexture, vUv).bgr;
#else
    vec3 emission = uEmissionColor;
#endif

#if !LIT && AS_IS
    // A picture keeps its exact pixel values.
    fragColor = vec4(diffuse, 1.0).bgra;
#elif !LIT
    fragColor = vec4(toEncoded(toLinear(diffuse) * uDiffuseIntensity + toLinear(emission) * uEmissionIntensity), 1.0).bgra;
#else
    vec3 albedo = toLinear(diffuse) * uDiffuseIntensity;
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPosition - vWorldPosition);
    float nv = max(dot(n, v), 1e-4);
    float roughness = clamp(uRoughness, 0.04, 1.0);
    float a2 = roughness * roughness * roughness * roughness;
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    vec3 f0 = mix(vec3(0.04), albedo, uMetalness);
    vec3 base = albedo * (1.0 - uMetalness);

    vec3 grazing = f0 + (max(vec3(1.0 - roughness), f0) - f0) * pow(1.0 - nv, 5.0);
    vec3 color = base * uAmbient + (base + grazing) * uEnvironment;
    color += studio(reflect(-v, n), roughness) * grazing * uStudio;
    for (int i = 0; i < 2; ++i) {
        vec3 l = normalize(uLightPosition[i] - vWorldPosition);
        float nl = max(dot(n, l), 0.0);
        vec3 h = normalize(l + v);
        float nh = max(dot(n, h), 0.0);
        float d = a2 / (PI * pow(nh * nh * (a2 - 1.0) + 1.0, 2.0));
        float g = (nv / (nv * (1.0 - k) + k)) * (nl / (nl * (1.0 - k) + k));
        vec3 f = f0 + (1.0 - f0) * pow(1.0 - max(dot(v, h), 0.0), 5.0);
        vec3 specular = d * g * f / (4.0 * nv * nl + 1e-4);
        color += (base * (1.0 - f) + PI * specular) * uLightColor[i] * nl;
    }
    color += toLinear(emission) * uEmissionIntensity;
    fragColor = vec4(toEncoded(color), 1.0).bgra;
#endif
}
)";

// What a material needs of its shader.
struct ShaderVariant {
    bool lit = false;
    bool diffuseTextured = false;
    bool emissionTextured = false;
    bool asIs = false; // constant, diffuse at full strength, no emission: the colour unchanged

    static ShaderVariant of(const SurfaceMaterial& m)
    {
        ShaderVariant variant;
        variant.lit = m.lightingModel == LightingModel::physicallyBased;
        variant.diffuseTextured = !m.diffuseImage.isNull();
        variant.emissionTextured = !m.emissionImage.isNull();
        variant.asIs = !variant.lit && m.diffuseIntensity == 1 && m.emissionIntensity == 0;
        return variant;
    }
    int key() const { return int(lit) | int(diffuseTextured) << 1 | int(emissionTextured) << 2 | int(asIs) << 3; }
};

double linearComponent(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

std::array<float, 3> linearColor(const std::array<float, 3>& encoded, float scale)
{
    return {float(linearComponent(encoded[0])) * scale, float(linearComponent(encoded[1])) * scale,
            float(linearComponent(encoded[2])) * scale};
}

void setColorUniform(GLint location, const QColor& color)
{
    glUniform3f(location, float(color.redF()), float(color.greenF()), float(color.blueF()));
}

// A transform that takes the usual clip space (y up, the canvas filling it) to the target's:
// canvas row 0 lands on the target's first row, so read-back rows come out top first, and a
// canvas of fractional size keeps its exact scale inside a target of whole pixels.
QMatrix4x4 canvasToTarget(QSizeF canvas, QSize target)
{
    const float sx = float(canvas.width() / target.width());
    const float sy = float(canvas.height() / target.height());
    return QMatrix4x4(sx, 0, 0, sx - 1, 0, -sy, 0, sy - 1, 0, 0, 1, 0, 0, 0, 0, 1);
}

GLuint compileShader(GLenum type, const char* source, std::string& log)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    std::array<char, 2048> text{};
    glGetShaderInfoLog(shader, GLsizei(text.size()), nullptr, text.data());
    log = text.data();
    glDeleteShader(shader);
    return 0;
}

// The program of a variant; a program named 0, with the reason, when it did not build.
struct BuiltProgram {
    GLuint name = 0;
    std::string log;
};

BuiltProgram buildProgram(ShaderVariant variant)
{
    BuiltProgram built;
    const auto define = [](const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); };
    const std::string fragmentSource = "#version 300 es\n" + define("LIT", variant.lit)
                                       + define("DIFFUSE_TEXTURED", variant.diffuseTextured)
                                       + define("EMISSION_TEXTURED", variant.emissionTextured)
                                       + define("AS_IS", variant.asIs) + fragmentShaderSource;
    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexShaderSource, built.log);
    const GLuint fragmentShader = vertexShader ? compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str(), built.log) : 0;
    if (fragmentShader == 0) {
        glDeleteShader(vertexShader);
        return built;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        built.log = "the shaders did not link";
        glDeleteProgram(program);
        return built;
    }
    built.name = program;
    return built;
}

void logUnavailable(const std::string& reason)
{
    AppLog::warning(LogCategory::exportRender, "The 3-D phone renderer is unavailable: %{public}s", {reason});
}

} // namespace

struct DeviceModel3DOffscreenRenderer::Gpu {
    // Every GL object below belongs to the context and goes with it.
    std::unique_ptr<OffscreenGlContext> context;
    GLuint vertexArray = 0;
    GLuint buffers[2] = {};
    GLuint multisampledFramebuffer = 0;
    GLuint resolvedFramebuffer = 0;
    GLuint renderbuffers[3] = {}; // multisampled colour and depth, resolved colour
    GLsizei samples = 0;
    // The render target covers only the part of the canvas the phone can touch (clearing and
    // resolving cost in proportion to its area); it grows and shrinks with the phone.
    QSize targetSize;

    struct Program {
        GLuint name = 0;
        GLint clipFromModel, worldFromModel, worldNormalFromModel;
        GLint diffuseTexture, diffuseColor, diffuseIntensity;
        GLint emissionTexture, emissionColor, emissionIntensity;
        GLint roughness, metalness, studio, cameraPosition, ambient, environment, lightPosition, lightColor;
        std::uint64_t passWithUniforms = 0; // the pass whose placement and lights it was given
    };
    std::map<int, Program> programs; // by ShaderVariant::key()

    struct Texture {
        GLuint name = 0;
        qint64 imageKey = 0;
        QSize size;
    };
    // One texture per image-carrying material property: (part index, 0 diffuse / 1 emission).
    std::map<std::pair<std::size_t, int>, Texture> textures;
    GLint maxTextureSize = 0;

    // The program of the variant, built on first use; null (and the reason) when it does not build.
    Program* program(ShaderVariant variant, std::string& failure);
    bool fitTarget(QSize region);
    bool bindImage(std::size_t part, int slot, const QImage& picture, bool clamps, GLenum unit);
};

DeviceModel3DOffscreenRenderer::Gpu::Program* DeviceModel3DOffscreenRenderer::Gpu::program(ShaderVariant variant,
                                                                                           std::string& failure)
{
    if (const auto found = programs.find(variant.key()); found != programs.end())
        return &found->second;
    const BuiltProgram built = buildProgram(variant);
    if (built.name == 0) {
        failure = built.log;
        return nullptr;
    }
    const auto uniform = [&](const char* name) { return glGetUniformLocation(built.name, name); };
    Program& made = programs[variant.key()];
    made = {
        built.name,
        uniform("uClipFromModel"), uniform("uWorldFromModel"), uniform("uWorldNormalFromModel"),
        uniform("uDiffuseTexture"), uniform("uDiffuseColor"), uniform("uDiffuseIntensity"),
        uniform("uEmissionTexture"), uniform("uEmissionColor"), uniform("uEmissionIntensity"),
        uniform("uRoughness"), uniform("uMetalness"), uniform("uStudio"), uniform("uCameraPosition"),
        uniform("uAmbient"), uniform("uEnvironment"), uniform("uLightPosition"), uniform("uLightColor"), 0};
    return &made;
}

bool DeviceModel3DOffscreenRenderer::Gpu::fitTarget(QSize region)
{
    // Whole 64-pixel tiles, kept while the region fits and fills at least half of the target.
    const auto tiles = [](int pixels) { return std::max((pixels + 63) / 64 * 64, 64); };
    const QSize wanted(tiles(region.width()), tiles(region.height()));
    const bool fits = region.width() <= targetSize.width() && region.height() <= targetSize.height();
    if (fits && qint64(targetSize.width()) * targetSize.height() <= 2 * qint64(wanted.width()) * wanted.height())
        return true;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, wanted.width(), wanted.height());
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT32F, wanted.width(), wanted.height());
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, wanted.width(), wanted.height());
    glBindFramebuffer(GL_FRAMEBUFFER, multisampledFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    const bool multisampledComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, resolvedFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[2]);
    const bool resolvedComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!multisampledComplete || !resolvedComplete || glGetError() != GL_NO_ERROR) {
        targetSize = {};
        return false;
    }
    targetSize = wanted;
    return true;
}

bool DeviceModel3DOffscreenRenderer::Gpu::bindImage(std::size_t part, int slot, const QImage& picture, bool clamps,
                                                    GLenum unit)
{
    Texture& texture = textures[{part, slot}];
    if (texture.name == 0)
        glGenTextures(1, &texture.name);
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    const GLint wrap = clamps ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A picture that was uploaded before (same data, not changed since) is not sent again.
    if (texture.imageKey == picture.cacheKey() && !texture.size.isEmpty())
        return true;

    QImage upload = toImageFormat(picture);
    if (upload.width() > maxTextureSize || upload.height() > maxTextureSize)
        upload = upload.scaled(std::min(upload.width(), maxTextureSize), std::min(upload.height(), maxTextureSize),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(upload.bytesPerLine() / 4));
    if (texture.size != upload.size())
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, upload.width(), upload.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     upload.constBits());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, upload.width(), upload.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        upload.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    texture.imageKey = picture.cacheKey();
    texture.size = upload.size();
    return glGetError() == GL_NO_ERROR;
}

std::expected<std::unique_ptr<DeviceModel3DOffscreenRenderer>, DeviceModel3DError>
DeviceModel3DOffscreenRenderer::create(QSizeF canvasSize)
{
    const double width = canvasSize.width(), height = canvasSize.height();
    constexpr double largestSide = 1 << 20;
    if (!(width > 0) || !(height > 0) || !(width < largestSide) || !(height < largestSide)) {
        logUnavailable("the canvas is " + QString::number(width).toStdString() + " x " + QString::number(height).toStdString()
                       + " points");
        return std::unexpected(DeviceModel3DError::invalidCanvasSize);
    }
    const QSize pixels(std::max(int(std::round(width)), 1), std::max(int(std::round(height)), 1));
    auto scene = DeviceModel3DScene::create();
    if (!scene) {
        logUnavailable(std::string(deviceModel3DErrorDescription(scene.error())));
        return std::unexpected(scene.error());
    }

    auto context = OffscreenGlContext::create();
    if (!context) {
        logUnavailable(context.error());
        return std::unexpected(DeviceModel3DError::graphicsUnavailable);
    }
    auto gpu = std::make_unique<Gpu>();
    gpu->context = std::move(*context);
    const OffscreenGlContext::Scope current = gpu->context->makeCurrent();
    if (!current) {
        logUnavailable("the OpenGL ES context cannot be made current");
        return std::unexpected(DeviceModel3DError::graphicsUnavailable);
    }

    GLint maxRenderbuffer = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gpu->maxTextureSize);
    if (pixels.width() > maxRenderbuffer || pixels.height() > maxRenderbuffer) {
        logUnavailable("the canvas is larger than " + std::to_string(maxRenderbuffer) + " pixels");
        return std::unexpected(DeviceModel3DError::invalidCanvasSize);
    }

    // Build the shaders of the model's materials and of a picture on the display now: a system
    // that cannot compile them has no renderer, rather than a renderer that fails every frame.
    std::vector<ShaderVariant> variants{ShaderVariant{false, true, false, true}};
    for (const MeshPart& part : scene->model().parts)
        variants.push_back(ShaderVariant::of(part.material));
    for (const ShaderVariant variant : variants) {
        std::string failure;
        if (gpu->program(variant, failure) == nullptr) {
            logUnavailable("a shader did not build: " + failure);
            return std::unexpected(DeviceModel3DError::graphicsUnavailable);
        }
    }

    const PhoneModel& model = scene->model();
    glGenVertexArrays(1, &gpu->vertexArray);
    glBindVertexArray(gpu->vertexArray);
    glGenBuffers(2, gpu->buffers);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(model.vertices.size() * sizeof(MeshVertex)), model.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(model.indices.size() * sizeof(std::uint32_t)),
                 model.indices.data(), GL_STATIC_DRAW);
    static_assert(sizeof(MeshVertex) == 8 * sizeof(float), "vertices are eight packed floats");
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(6 * sizeof(float)));

    // The target starts at the whole canvas, which a phone filling it needs, so that a canvas the
    // driver cannot hold fails here rather than in the middle of an export.
    gpu->samples = std::min(wantedSamples, maxSamples);
    glGenRenderbuffers(3, gpu->renderbuffers);
    glGenFramebuffers(1, &gpu->multisampledFramebuffer);
    glGenFramebuffers(1, &gpu->resolvedFramebuffer);
    if (!gpu->fitTarget(pixels)) {
        logUnavailable("the off-screen buffers of " + std::to_string(pixels.width()) + " x "
                       + std::to_string(pixels.height()) + " pixels could not be made");
        return std::unexpected(DeviceModel3DError::graphicsUnavailable);
    }

    return std::unique_ptr<DeviceModel3DOffscreenRenderer>(
        new DeviceModel3DOffscreenRenderer(canvasSize, pixels, std::move(*scene), std::move(gpu)));
}

DeviceModel3DOffscreenRenderer::DeviceModel3DOffscreenRenderer(QSizeF canvasSize, QSize pixelSize,
                                                               DeviceModel3DScene scene, std::unique_ptr<Gpu> gpu)
    : m_canvasSize(canvasSize), m_pixelSize(pixelSize), m_scene(std::move(scene)), m_gpu(std::move(gpu))
{
}

DeviceModel3DOffscreenRenderer::~DeviceModel3DOffscreenRenderer() = default;

std::expected<QImage, DeviceModel3DError> DeviceModel3DOffscreenRenderer::render(const QImage& screenImage,
                                                                                const ScreenMotionPose& pose,
                                                                                double deviceScale,
                                                                                const QRectF& screenFrame)
{
    if (screenImage.isNull())
        return std::unexpected(DeviceModel3DError::noScreenImage);
    m_scene.showScreenImage(screenImage);
    m_scene.applyPose(pose, deviceScale, screenFrame, m_canvasSize);

    const OffscreenGlContext::Scope current = m_gpu->context->makeCurrent();
    if (!current)
        return std::unexpected(DeviceModel3DError::renderFailed);
    const QRect region = drawnRegion();
    if (region.isEmpty())
        return readBack(region); // the phone is off the canvas: a clear image, nothing to draw
    if (!m_gpu->fitTarget(region.size()))
        return std::unexpected(DeviceModel3DError::renderFailed);
    if (!m_hasPreparedScene) {
        // The first pass turns the shaders into machine code; its pixels are drawn over.
        if (!drawPass(region))
            return std::unexpected(DeviceModel3DError::renderFailed);
        glFinish();
        if (glGetError() != GL_NO_ERROR)
            return std::unexpected(DeviceModel3DError::renderFailed);
        m_hasPreparedScene = true;
    }
    if (!drawPass(region))
        return std::unexpected(DeviceModel3DError::renderFailed);
    return readBack(region);
}

QRect DeviceModel3DOffscreenRenderer::drawnRegion() const
{
    const QRect whole(QPoint(0, 0), m_pixelSize);
    const ModelBounds box = m_scene.model().bounds();
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D point((corner & 1) ? box.max.x() : box.min.x(), (corner & 2) ? box.max.y() : box.min.y(),
                              (corner & 4) ? box.max.z() : box.min.z());
        const std::optional<QPointF> onCanvas = m_scene.canvasPoint(point, m_canvasSize);
        if (!onCanvas)
            return whole; // part of the phone is level with the camera: no simple bound
        left = std::min(left, onCanvas->x());
        right = std::max(right, onCanvas->x());
        top = std::min(top, onCanvas->y());
        bottom = std::max(bottom, onCanvas->y());
    }
    // The box's outline holds the phone's; two pixels more for multisampled edges.
    constexpr double margin = 2;
    const auto clampedTo = [](double value, int limit) { return int(std::clamp(value, 0.0, double(limit))); };
    const int x0 = clampedTo(std::floor(left - margin), m_pixelSize.width());
    const int y0 = clampedTo(std::floor(top - margin), m_pixelSize.height());
    const int x1 = clampedTo(std::ceil(right + margin), m_pixelSize.width());
    const int y1 = clampedTo(std::ceil(bottom + margin), m_pixelSize.height());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

bool DeviceModel3DOffscreenRenderer::drawPass(const QRect& region)
{
    ++m_passCount;
    Gpu& gpu = *m_gpu;
    // The target's origin is the region's top-left pixel of the canvas.
    glBindFramebuffer(GL_FRAMEBUFFER, gpu.multisampledFramebuffer);
    glViewport(-region.x(), -region.y(), m_pixelSize.width(), m_pixelSize.height());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // the flip of canvasToTarget turns counter-clockwise faces clockwise
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    glBindVertexArray(gpu.vertexArray);

    // Depth planes just round the model (within the camera's own) give fine depth steps at any
    // distance; where things land on the canvas stays the same.
    const QMatrix4x4 world = m_scene.modelMatrix();
    const SceneCamera& camera = m_scene.cameraNode();
    const double reach = double(m_scene.modelSize().length()) * 0.5 * 1.01;
    const double depth = -double(m_scene.viewMatrix().map(world.map(m_scene.model().bounds().centre())).z());
    const double zNear = std::max(camera.zNear, depth - reach);
    const double zFar = std::max(std::min(camera.zFar, depth + reach), zNear * 1.001);
    const QMatrix4x4 clip = canvasToTarget(m_canvasSize, m_pixelSize)
                            * m_scene.projectionMatrix(m_canvasSize, zNear, zFar) * m_scene.viewMatrix() * world;
    const QMatrix3x3 normals = world.normalMatrix();
    const QVector3D eye = camera.node.position;
    const auto ambient = linearColor(DeviceModel3DScene::ambientLight.color, DeviceModel3DScene::ambientLight.intensity / 1000);
    const auto environment = linearColor(DeviceModel3DScene::lightingEnvironment.color,
                                         DeviceModel3DScene::lightingEnvironment.intensity / 1000);
    std::array<float, 6> lightPositions{}, lightColors{};
    const std::array<const SceneLight*, 2> omni{&DeviceModel3DScene::keyLight, &DeviceModel3DScene::fillLight};
    for (std::size_t i = 0; i < omni.size(); ++i) {
        const auto color = linearColor(omni[i]->color, omni[i]->intensity / 1000);
        for (std::size_t c = 0; c < 3; ++c) {
            lightPositions[i * 3 + c] = omni[i]->position[int(c)];
            lightColors[i * 3 + c] = color[c];
        }
    }
    const auto use = [&](Gpu::Program& p) {
        glUseProgram(p.name);
        if (p.passWithUniforms == m_passCount)
            return;
        p.passWithUniforms = m_passCount;
        glUniformMatrix4fv(p.clipFromModel, 1, GL_FALSE, clip.constData());
        glUniformMatrix4fv(p.worldFromModel, 1, GL_FALSE, world.constData());
        glUniformMatrix3fv(p.worldNormalFromModel, 1, GL_FALSE, normals.constData());
        glUniform3f(p.cameraPosition, eye.x(), eye.y(), eye.z());
        glUniform3fv(p.ambient, 1, ambient.data());
        glUniform3fv(p.environment, 1, environment.data());
        glUniform3fv(p.lightPosition, 2, lightPositions.data());
        glUniform3fv(p.lightColor, 2, lightColors.data());
        glUniform1i(p.diffuseTexture, 0);
        glUniform1i(p.emissionTexture, 1);
    };

    // Depth-tested parts first, then the front-plane parts over them in order.
    const PhoneModel& model = m_scene.model();
    for (const bool frontPlane : {false, true}) {
        if (frontPlane) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
        }
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            const MeshPart& part = model.parts[i];
            if (part.onFrontPlane != frontPlane || part.indexCount == 0)
                continue;
            const SurfaceMaterial& m = part.material;
            const ShaderVariant variant = ShaderVariant::of(m);
            std::string failure;
            Gpu::Program* program = gpu.program(variant, failure);
            if (program == nullptr)
                return false;
            const Gpu::Program& p = *program;
            use(*program);
            if (variant.diffuseTextured && !gpu.bindImage(i, 0, m.diffuseImage, m.clampsEdges, GL_TEXTURE0))
                return false;
            if (variant.emissionTextured && !gpu.bindImage(i, 1, m.emissionImage, m.clampsEdges, GL_TEXTURE1))
                return false;
            setColorUniform(p.diffuseColor, m.diffuseColor);
            glUniform1f(p.diffuseIntensity, float(m.diffuseIntensity));
            setColorUniform(p.emissionColor, m.emissionColor);
            glUniform1f(p.emissionIntensity, float(m.emissionIntensity));
            glUniform1f(p.roughness, float(m.roughness));
            glUniform1f(p.metalness, float(m.metalness));
            glUniform1f(p.studio, float(m.studioReflection));
            glDrawElements(GL_TRIANGLES, GLsizei(part.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(std::size_t(part.firstIndex) * sizeof(std::uint32_t)));
        }
    }
    return glGetError() == GL_NO_ERROR;
}

std::expected<QImage, DeviceModel3DError> DeviceModel3DOffscreenRenderer::readBack(const QRect& region)
{
    // Reuse an earlier image that the caller no longer holds, clearing only where its phone was.
    Output* output = nullptr;
    for (Output& candidate : m_outputs)
        if (!candidate.image.isNull() && candidate.image.isDetached())
            output = &candidate;
    if (output != nullptr) {
        const PixelView pixels = pixelView(output->image);
        for (int y = output->region.top(); y <= output->region.bottom(); ++y)
            std::memset(pixels.row(y) + std::size_t(output->region.x()) * 4, 0, std::size_t(output->region.width()) * 4);
    } else {
        output = &m_outputs[m_nextOutput];
        m_nextOutput = (m_nextOutput + 1) % int(m_outputs.size());
        output->image = makeImage(m_pixelSize);
        if (output->image.isNull())
            return std::unexpected(DeviceModel3DError::renderFailed);
    }
    output->region = {};
    if (region.isEmpty())
        return output->image;

    const Gpu& gpu = *m_gpu;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu.multisampledFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gpu.resolvedFramebuffer);
    glBlitFramebuffer(0, 0, region.width(), region.height(), 0, 0, region.width(), region.height(),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu.resolvedFramebuffer);
    const PixelView pixels = pixelView(output->image);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pixels.bytesPerLine / 4));
    glReadPixels(0, 0, region.width(), region.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.row(region.y()) + std::size_t(region.x()) * 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (glGetError() != GL_NO_ERROR)
        return std::unexpected(DeviceModel3DError::renderFailed);
    output->region = region;
    return output->image;
}

} // namespace pal
