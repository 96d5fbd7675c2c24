/*
 * Loads a mesh with its optional textures and programs, then draws it under a transform taken from
 * the event's parameters. init drops the old textures and programs, looks up every key and then
 * loads what was named; render brackets the draw with binds and unbinds of those same objects.
 * init has to run before render, because the mesh pointer is dereferenced without a check.
 */
#include "effects/mesh_effect.h"

#include "gfx/ebr_mesh.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "script/find_param.h"

namespace Demo {

// Constructor and destructor are defined here, where the types that the header only
// forward-declares are complete, as unique_ptr needs to delete them.
MeshEffect::MeshEffect() = default;
MeshEffect::~MeshEffect() = default;

void MeshEffect::init(const char* paramText) {
    texture0.reset();
    texture1.reset();
    texture2.reset();
    vertexProgram.reset();
    fragmentProgram.reset();
    const std::string meshFile = findParam(paramText, "MeshFile");
    const std::string texturePaths[3] = {findParam(paramText, "Texture0"),
                                   findParam(paramText, "Texture1"),
                                   findParam(paramText, "Texture2")};
    const std::string vertexPath = findParam(paramText, "VertexProgram");
    const std::string fragmentPath = findParam(paramText, "FragmentProgram");

    // "Error" is the title a box gets when its caller names none.
    if (meshFile[0] == '\0') platform::showMessage("Error: MeshFile not specified", "Error", false);
    // An empty name goes to the loader too, which reports the file as not found; the mesh
    // then has no parts and draws nothing.
    mesh = std::make_unique<EbrMesh>(meshFile.c_str());
    // Pointers to the members let one loop fill all three; a slot with an empty path stays null.
    std::unique_ptr<Texture>* textures[3] = {&texture0, &texture1, &texture2};
    for (int i = 0; i < 3; ++i)
        if (texturePaths[i][0] != '\0')
            *textures[i] = std::make_unique<Texture>(texturePaths[i].c_str());
    if (vertexPath[0] != '\0') vertexProgram = std::make_unique<VertexProgram>(vertexPath.c_str());
    if (fragmentPath[0] != '\0')
        fragmentProgram = std::make_unique<FragmentProgram>(fragmentPath.c_str());
}

void MeshEffect::render(float* p, float, float, float, float) {
    glPushMatrix();
    // GL applies the last call to vertices first: scale, then Z, Y and X rotation, then
    // translation.
    glTranslatef(p[0], p[1], p[2]);
    glRotatef(p[3], 1.0f, 0.0f, 0.0f);
    glRotatef(p[4], 0.0f, 1.0f, 0.0f);
    glRotatef(p[5], 0.0f, 0.0f, 1.0f);
    // Scale (1, 2, 1) with factor 0.5 gives (0.5, 1, 0.5).
    glScalef(p[6] * p[9], p[7] * p[9], p[8] * p[9]);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    // The material serves lit drawing, the current colour unlit drawing.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    if (vertexProgram) vertexProgram->bind();
    if (fragmentProgram) fragmentProgram->bind();
    Texture* const textures[3] = {texture0.get(), texture1.get(), texture2.get()};
    for (Texture* texture : textures)
        if (texture) texture->bind();
    mesh->draw();
    for (Texture* texture : textures)
        if (texture) texture->unbind();
    if (vertexProgram) vertexProgram->unbind();
    if (fragmentProgram) fragmentProgram->unbind();
    glPopMatrix();
}

}  // namespace Demo
