#include "vesk/sg/mesh.h"

#include "vesk/gl/gl_context.h"
#include "vesk/sg/model_drawing.h"

#include <GL/glew.h>

#include <mutex>

namespace vesk::sg {

namespace {

// Display lists of models released on a thread without a GL context: deleted by the next drawing thread.
std::mutex pending_mutex;
std::vector<uint32_t> pending_lists;
// Output threads draw the same models: the lists are made and recompiled by one thread at a time (calling a
// compiled list needs no lock; the contexts share their lists).
std::mutex list_mutex;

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
    // A replacement shorter than the vertex list stands in only for the vertices it reaches.
    if (get_face_count() == 0) {
        render_points(*this, replacement);
        return;
    }
    std::vector<gl::gl_vertex_t2f_n3f_v3f> records;
    build_triangles(*this, records, replacement);
    glBegin(GL_TRIANGLES);
    for (const auto& r : records) {
        glTexCoord2f(r.s, r.t);
        glNormal3f(r.nx, r.ny, r.nz);
        glVertex3f(r.x, r.y, r.z);
    }
    glEnd();
}

void model_3d::draw_list()
{
    flush_pending_list_deletions();
    uint32_t list = 0;
    {
        std::lock_guard<std::mutex> lock(list_mutex);
        if (solid_list == 0) {
            solid_list = glGenLists(1);
            solid_list_dirty = true;
        }
        if (solid_list_dirty) {
            glNewList(solid_list, GL_COMPILE);
            draw(nullptr);
            glEndList();
            glFlush();
            solid_list_dirty = false;
        }
        list = solid_list;
    }
    glCallList(list);
}

void model_3d::draw_object_list(int32_t object_id, const std::vector<vector3>& positions, bool recompile)
{
    flush_pending_list_deletions();
    uint32_t list = 0;
    {
        std::lock_guard<std::mutex> lock(list_mutex);
        auto found = object_lists.find(object_id);
        if (found == object_lists.end()) {
            found = object_lists.emplace(object_id, glGenLists(1)).first;
            recompile = true;
        }
        if (recompile) {
            glNewList(found->second, GL_COMPILE);
            draw(&positions);
            glEndList();
            glFlush();
        }
        list = found->second;
    }
    glCallList(list);
}

void model_3d::release_object_list(int32_t object_id)
{
    std::lock_guard<std::mutex> lock(list_mutex);
    const auto found = object_lists.find(object_id);
    if (found == object_lists.end())
        return;
    release_list(found->second);
    object_lists.erase(found);
}

void model_3d::draw_normals(const vector3& color, double s)
{
    flush_pending_list_deletions();
    uint32_t list = 0;
    {
        std::lock_guard<std::mutex> lock(list_mutex);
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
            glFlush();
            normals_list_dirty = false;
        }
        list = normals_list;
    }
    glColor3d(color[0], color[1], color[2]);
    glCallList(list);
}

} // namespace vesk::sg
