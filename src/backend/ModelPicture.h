#pragma once
// Pictures of single models for the UI: one model lit as a scene without a Light is, seen from
// its front left and a little above, fitted to its bounds, on a transparent background. Only the
// renderer uses this.

#include <epoxy/gl.h>

#include "backend/RenderFrame.h"

namespace lumora::rendering {

/// The texture name of a new `pixels` × `pixels` RGBA8 picture of `mesh`, straight alpha, the
/// bottom row first; its edges smoothed by four samples a pixel. Leaves the texture bound.
GLuint paintPicture(const Programs& programs, const Mesh& mesh, int pixels);

/// What the model pictures change of OpenGL's state, put back as it was when this goes.
struct SavedState {
  GLint viewport[4] = {}, program = 0, vertexArray = 0, arrayBuffer = 0, activeTexture = 0, texture = 0;
  GLint packAlignment = 4, unpackAlignment = 4;
  GLfloat clear[4] = {};
  GLboolean depthTest = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE, depthMask = GL_TRUE;
  SavedState() {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  }
  ~SavedState() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_DEPTH_TEST, depthTest);
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_SCISSOR_TEST, scissor);
    glDepthMask(depthMask);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
};

}  // namespace lumora::rendering
