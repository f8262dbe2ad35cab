// GlesApi.h - the OpenGL ES 2 functions the renderer calls, looked up at run time.
//
// The renderer never links against a GL library: whoever made the context hands a lookup function
// (SDL_GL_GetProcAddress on the desktop, eglGetProcAddress on Android, the browser's WebGL binding)
// and every call goes through this table. Only the ES 2 / WebGL 1 subset is listed, so the same
// renderer runs on an ES 2 context, a desktop GL 2.1 context and WebGL 1.
#pragma once

#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>

#include <string>

namespace engine {

struct GlesApi {
    // Looks every function up; false (naming the first one missing in `missing`) when one is not there.
    using Lookup = void* (*)(const char* name);
    bool load(Lookup lookup, std::string* missing = nullptr);

#define ENGINE_GLES_FUNCTIONS(X)                                                                             \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC) X(AttachShader, PFNGLATTACHSHADERPROC)                          \
    X(BindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC) X(BindBuffer, PFNGLBINDBUFFERPROC)                    \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) X(BindTexture, PFNGLBINDTEXTUREPROC)                        \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC) X(BufferData, PFNGLBUFFERDATAPROC)                      \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) X(Clear, PFNGLCLEARPROC)                      \
    X(ClearColor, PFNGLCLEARCOLORPROC) X(ColorMask, PFNGLCOLORMASKPROC) X(CompileShader, PFNGLCOMPILESHADERPROC) \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC) X(CreateShader, PFNGLCREATESHADERPROC)                          \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC) X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)              \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC) X(DeleteShader, PFNGLDELETESHADERPROC)                          \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC) X(Disable, PFNGLDISABLEPROC)                                  \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) X(DrawElements, PFNGLDRAWELEMENTSPROC)    \
    X(Enable, PFNGLENABLEPROC) X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                  \
    X(Finish, PFNGLFINISHPROC) X(Flush, PFNGLFLUSHPROC) X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC) \
    X(GenBuffers, PFNGLGENBUFFERSPROC) X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                          \
    X(GenTextures, PFNGLGENTEXTURESPROC) X(GetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                    \
    X(GetError, PFNGLGETERRORPROC) X(GetIntegerv, PFNGLGETINTEGERVPROC)                                      \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC) X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                  \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) X(GetShaderiv, PFNGLGETSHADERIVPROC)                      \
    X(GetString, PFNGLGETSTRINGPROC) X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                      \
    X(LinkProgram, PFNGLLINKPROGRAMPROC) X(PixelStorei, PFNGLPIXELSTOREIPROC) X(ReadPixels, PFNGLREADPIXELSPROC) \
    X(Scissor, PFNGLSCISSORPROC) X(ShaderSource, PFNGLSHADERSOURCEPROC) X(TexImage2D, PFNGLTEXIMAGE2DPROC)    \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC) X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                        \
    X(Uniform1i, PFNGLUNIFORM1IPROC) X(Uniform4f, PFNGLUNIFORM4FPROC) X(UseProgram, PFNGLUSEPROGRAMPROC)      \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC) X(Viewport, PFNGLVIEWPORTPROC)

#define ENGINE_GLES_MEMBER(name, type) type name = nullptr;
    ENGINE_GLES_FUNCTIONS(ENGINE_GLES_MEMBER)
#undef ENGINE_GLES_MEMBER

    // The context is OpenGL ES (or WebGL), not desktop OpenGL: decides the shaders' first lines.
    bool es = true;
};

}  // namespace engine
