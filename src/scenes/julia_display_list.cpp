/*
 * Records a Julia surface into a GL display list. The grid's drawSurface walks the cells and feeds
 * GLTriangleSink, whose immediate-mode calls go into the list that is open at that moment.
 */
#include "scenes/julia_display_list.h"

#include "gfx/gl_names.h"
#include "platform/gl_api.h"

namespace Demo {
namespace {

// Immediate-mode triangles: normal, then position, for every vertex.
class GLTriangleSink : public SurfaceSink {
public:
    void beginTriangles() override { glBegin(GL_TRIANGLES); }
    void vertex(const SurfaceVertex& v) override {
        // glVertex takes the normal current at the time of the call, so the normal has to be set
        // first.
        glNormal3fv(v.normal);
        glVertex3fv(v.position);
    }
    void endTriangles() override { glEnd(); }
};

}  // namespace

JuliaSurface compileJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings,
                                 int* triangles) {
    JuliaSurface result = prepareJuliaSurface(constant, settings);
    IsoGrid& grid = *result.surface;
    grid.displayList = glGenLists(1);
    grid.displayListContext = currentGLContext();
    // GL_COMPILE records the calls without drawing them.
    glNewList(grid.displayList, GL_COMPILE);
    GLTriangleSink sink;
    const int count = grid.drawSurface(sink);
    glEndList();
    // Extraction reads the points and cells, so they can go once the list is closed.
    grid.releaseGrid();
    if (triangles) *triangles = count;
    return result;
}

}  // namespace Demo
