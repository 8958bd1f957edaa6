#include "vesk/sg/mesh.h"

#include "vesk/gl/gl_context.h"

#include <GL/glew.h>

#include <mutex>

namespace vesk::sg {

namespace {

// Display lists of models released on a thread without a GL context: deleted by the next drawing thread.
std::mutex pending_mutex;
std::vector<uint32_t> pending_lists;

void release_list(uint32_t list)
{
    if (list == 0)
        return;
    if (gl::gl_context::current_native_context() != nullptr) {
        glDeleteLists(list, 1);
        return;
    }
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending_lists.push_back(list);
}

} // namespace

void model_3d::flush_pending_list_deletions()
{
    std::vector<uint32_t> lists;
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        lists.swap(pending_lists);
    }
    for (const uint32_t list : lists)
        glDeleteLists(list, 1);
}

model_3d::~model_3d()
{
    release_list(solid_list);
    release_list(normals_list);
    for (const auto& [id, list] : object_lists)
        release_list(list);
    vertices_.remove_property(vertex_colors);
}

void model_3d::draw(const std::vector<vector3>* replacement)
{
    const std::vector<vector3>& points = replacement != nullptr && replacement->size() == positions_.values().size()
                                             ? *replacement
                                             : positions_.values();
    if (get_face_count() == 0) {
        glBegin(GL_POINTS);
        for (int32_t v = 0; v < get_vertex_count(); ++v) {
            if (vertex_colors) {
                const vector3& c = vertex_colors[static_cast<size_t>(v)];
                glColor3d(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
            }
            glVertex3dv(points[v].data());
        }
        glEnd();
        return;
    }
    glBegin(GL_TRIANGLES);
    for (int32_t f = 0; f < get_face_count(); ++f) {
        for (const auto& t : face_triangles(f)) {
            for (const int32_t h : {t.h0, t.h1, t.h2}) {
                const int32_t n = normal_wedges_[h].index;
                if (n >= 0 && n < static_cast<int32_t>(normals.size()))
                    glNormal3dv(normals[n].data());
                if (has_texcoord(h))
                    glTexCoord2d(texcoords[texcoord_wedges_[h].index][0], texcoords[texcoord_wedges_[h].index][1]);
                glVertex3dv(points[halfedge_links_[h].vertex].data());
            }
        }
    }
    glEnd();
}

void model_3d::draw_list()
{
    flush_pending_list_deletions();
    if (solid_list == 0) {
        solid_list = glGenLists(1);
        solid_list_dirty = true;
    }
    if (solid_list_dirty) {
        glNewList(solid_list, GL_COMPILE);
        draw(nullptr);
        glEndList();
        solid_list_dirty = false;
    }
    glCallList(solid_list);
}

void model_3d::draw_object_list(int32_t object_id, const std::vector<vector3>& positions, bool recompile)
{
    flush_pending_list_deletions();
    auto found = object_lists.find(object_id);
    if (found == object_lists.end()) {
        found = object_lists.emplace(object_id, glGenLists(1)).first;
        recompile = true;
    }
    if (recompile) {
        glNewList(found->second, GL_COMPILE);
        draw(&positions);
        glEndList();
    }
    glCallList(found->second);
}

void model_3d::release_object_list(int32_t object_id)
{
    const auto found = object_lists.find(object_id);
    if (found == object_lists.end())
        return;
    release_list(found->second);
    object_lists.erase(found);
}

void model_3d::draw_normals(const vector3& color, double s)
{
    flush_pending_list_deletions();
    if (normals_list == 0) {
        normals_list = glGenLists(1);
        normals_list_dirty = true;
    }
    if (normals_list_dirty) {
        std::vector<float> lines;
        build_normal_lines(lines, s);
        glNewList(normals_list, GL_COMPILE);
        glBegin(GL_LINES);
        for (size_t i = 0; i + 2 < lines.size(); i += 3)
            glVertex3fv(&lines[i]);
        glEnd();
        glEndList();
        normals_list_dirty = false;
    }
    glColor3d(color[0], color[1], color[2]);
    glCallList(normals_list);
}

} // namespace vesk::sg
