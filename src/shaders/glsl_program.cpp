#include "shaders/glsl_program.h"

#include "gfx/gl_names.h"
#include "platform/gl_api.h"
#include "shaders/info_log.h"

#include <algorithm>
#include <utility>

namespace Demo {

namespace {

constexpr GLint maxLogBytes = 64 << 10;
constexpr size_t maxRememberedNames = 1024;  // names asked for beyond these are looked up each time

template <class GetLength, class GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    length = std::min(std::max(length, 1), maxLogBytes);
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    log.resize(size_t(std::max(written, 0)));
    return log;
}

// Adds the problems that are not already there: both stages of a pass share the user's
// version line and would report it twice.
void addProblems(std::vector<ShaderProblem>& problems, const std::vector<ShaderProblem>& more) {
    for (const ShaderProblem& problem : more) {
        const bool known = std::any_of(problems.begin(), problems.end(), [&](const ShaderProblem& p) {
            return p.path == problem.path && p.line == problem.line && p.message == problem.message;
        });
        if (!known) problems.push_back(problem);
    }
}

// The compiled shader, or 0 after adding why it did not compile.
GLuint compileStage(GLenum stage, const ShaderSource& source, std::vector<ShaderProblem>& problems) {
    const std::string text = source.text();
    const GLuint shader = glCreateShader(stage);
    const char* data = text.data();
    const GLint length = GLint(text.size());
    glShaderSource(shader, 1, &data, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    const std::string log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    std::vector<ShaderProblem> placed = translateInfoLog(log, source.sources, source.sources.path(0));
    if (placed.empty()) placed.push_back({source.sources.path(0), 0, "does not compile"});
    addProblems(problems, placed);
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GlslProgram::GlslProgram(std::vector<ShaderProblem> problems) : problems_(std::move(problems)) {}

GlslProgram::GlslProgram(const ShaderSource& vertex, const ShaderSource& fragment) {
    build(vertex, fragment);
}

GlslProgram::~GlslProgram() { release(); }

GlslProgram::GlslProgram(GlslProgram&& other) noexcept
    : name_(std::exchange(other.name_, 0u)),
      context_(std::exchange(other.context_, nullptr)),
      problems_(std::move(other.problems_)),
      uniforms_(std::move(other.uniforms_)),
      locations_(std::move(other.locations_)) {}

GlslProgram& GlslProgram::operator=(GlslProgram&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::exchange(other.name_, 0u);
        context_ = std::exchange(other.context_, nullptr);
        problems_ = std::move(other.problems_);
        uniforms_ = std::move(other.uniforms_);
        locations_ = std::move(other.locations_);
    }
    return *this;
}

void GlslProgram::release() {
    // A name made in a context that is gone went with it.
    if (name_ != 0 && context_ != nullptr && context_ == currentGLContext()) glDeleteProgram(name_);
    name_ = 0;
    context_ = nullptr;
}

void GlslProgram::build(const ShaderSource& vertex, const ShaderSource& fragment) {
    addProblems(problems_, vertex.problems);
    addProblems(problems_, fragment.problems);
    if (!problems_.empty()) return;

    const GLuint vertexShader = compileStage(GL_VERTEX_SHADER, vertex, problems_);
    const GLuint fragmentShader = compileStage(GL_FRAGMENT_SHADER, fragment, problems_);
    if (vertexShader == 0 || fragmentShader == 0) {
        glDeleteShader(vertexShader);  // 0 is ignored
        glDeleteShader(fragmentShader);
        return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const std::string log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
        const std::string& path = fragment.sources.path(0);
        std::vector<ShaderProblem> placed = translateInfoLog(log, fragment.sources, path);
        if (placed.empty()) placed.push_back({path, 0, "does not link"});
        addProblems(problems_, placed);
        glDeleteProgram(program);
        return;
    }
    name_ = program;
    context_ = currentGLContext();
    listUniforms();
}

void GlslProgram::listUniforms() {
    GLint count = 0;
    GLint longest = 0;
    glGetProgramiv(name_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(name_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> text(size_t(std::max(longest, 1)));
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name_, GLuint(i), GLsizei(text.size()), &length, &size, &type,
                           text.data());
        std::string name(text.data(), size_t(std::max(length, 0)));
        const GLint location = glGetUniformLocation(name_, name.c_str());
        locations_.emplace(name, location);
        const std::string first = "[0]";
        if (name.size() > first.size() && name.compare(name.size() - 3, 3, first) == 0) {
            name.resize(name.size() - 3);
            locations_.emplace(name, location);
        }
        uniforms_.push_back({std::move(name), type, size, location});
    }
}

const GlslProgram::Uniform* GlslProgram::findUniform(const char* name) const {
    for (const Uniform& uniform : uniforms_)
        if (uniform.name == name) return &uniform;
    return nullptr;
}

void GlslProgram::use() const { glUseProgram(name_); }

int GlslProgram::location(const char* name) {
    const auto known = locations_.find(name);
    if (known != locations_.end()) return known->second;
    const int found = name_ != 0 ? glGetUniformLocation(name_, name) : -1;
    if (locations_.size() < maxRememberedNames) locations_.emplace(name, found);
    return found;
}

void GlslProgram::setFloat(const char* name, float x) {
    const int at = location(name);
    if (at >= 0) glProgramUniform1f(name_, at, x);
}

void GlslProgram::setVec2(const char* name, float x, float y) {
    const int at = location(name);
    if (at >= 0) glProgramUniform2f(name_, at, x, y);
}

void GlslProgram::setVec3(const char* name, float x, float y, float z) {
    const int at = location(name);
    if (at >= 0) glProgramUniform3f(name_, at, x, y, z);
}

void GlslProgram::setVec4(const char* name, float x, float y, float z, float w) {
    const int at = location(name);
    if (at >= 0) glProgramUniform4f(name_, at, x, y, z, w);
}

void GlslProgram::setInt(const char* name, int x) {
    const int at = location(name);
    if (at >= 0) glProgramUniform1i(name_, at, x);
}

void GlslProgram::setFloatArray(const char* name, int count, const float* values) {
    const int at = location(name);
    if (at >= 0 && count > 0) glProgramUniform1fv(name_, at, count, values);
}

void GlslProgram::setVec3Array(const char* name, int count, const float* values) {
    const int at = location(name);
    if (at >= 0 && count > 0) glProgramUniform3fv(name_, at, count, values);
}

}  // namespace Demo
