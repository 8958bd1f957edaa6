/* A plug-in effect for the plug-in tests, built with gcc by the tests themselves (one shared object per
 * variant, named .pfx). It declares four parameters, records every call the program makes into it, and
 * draws input 0 multiplied by its "gain" with fixed-function GL.
 *
 * Variants (gcc -D...):
 *   MISSING_RENDER   the "render" export is left out (nine of the ten)
 *   REFUSE_SECOND    get_fx_param refuses index 1
 *   BAD_TEXTS        index 1 claims a length far beyond the buffer, index 2 answers text that is no record
 *   NULL_INSTANCE    create_instance answers null
 *   HUGE_COUNT       get_fx_param_count answers INT32_MAX (the records past the fourth are refused)
 *
 * Besides the ten exports it exports test_plugin_calls (every call so far, one line each),
 * test_plugin_last_text (the last text set_fx_param received for an index) and test_plugin_reset. */
#include <GL/gl.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef GL_TEXTURE_RECTANGLE
#define GL_TEXTURE_RECTANGLE 0x84F5
#endif

#define EXPORT __attribute__((visibility("default")))

typedef struct {
    int32_t internal_format;
    uint32_t texture;
    int32_t width;
    int32_t height;
    int32_t depth;
} texture_source;

typedef struct {
    double gain;
    texture_source sources[2];
    int has_source[2];
} instance;

static char calls[65536];
static char last_texts[8][4200];

static void record(const char* line)
{
    size_t used = strlen(calls);
    if (used + strlen(line) + 2 < sizeof calls) {
        strcat(calls, line);
        strcat(calls, "\n");
    }
}

static const char* records[4] = {
    "<fx_parameter>\n<name>\ngain\n</name>\n<tooltip>\nmultiplies the picture\n</tooltip>\n<id>\n1\n</id>\n"
    "<type>\n2\n</type>\n<value>\n1\n</value>\n<s_value>\n\n</s_value>\n<min_value>\n0\n</min_value>\n"
    "<max_value>\n2\n</max_value>\n<default_value>\n1\n</default_value>\n\n</fx_parameter>\n",
    "<fx_parameter>\n<name>\nmode\n</name>\n<tooltip>\n\n</tooltip>\n<id>\n2\n</id>\n<type>\n1\n</type>\n"
    "<value>\n5\n</value>\n<s_value>\n\n</s_value>\n<min_value>\n0\n</min_value>\n<max_value>\n10\n</max_value>\n"
    "<default_value>\n0\n</default_value>\n<combo_item>\n<name>\nnone\n</name>\n<id>\n0\n</id>\n\n</combo_item>\n"
    "<combo_item>\n<name>\nsome\n</name>\n<id>\n5\n</id>\n\n</combo_item>\n<combo_item>\n<name>\nall\n</name>\n"
    "<id>\n10\n</id>\n\n</combo_item>\n\n</fx_parameter>\n",
    "<fx_parameter>\n<name>\ncaption\n</name>\n<tooltip>\n\n</tooltip>\n<id>\n3\n</id>\n<type>\n3\n</type>\n"
    "<value>\n0\n</value>\n<s_value>\nhello plug-in\n</s_value>\n<min_value>\n0\n</min_value>\n"
    "<max_value>\n1\n</max_value>\n<default_value>\n0\n</default_value>\n\n</fx_parameter>\n",
    "<fx_parameter>\n<name>\nreset\n</name>\n<tooltip>\n\n</tooltip>\n<id>\n7\n</id>\n<type>\n5\n</type>\n"
    "<value>\n0\n</value>\n<s_value>\n\n</s_value>\n<min_value>\n0\n</min_value>\n<max_value>\n1\n</max_value>\n"
    "<default_value>\n0\n</default_value>\n\n</fx_parameter>\n",
};

EXPORT void* create_instance(void)
{
    record("create_instance");
#ifdef NULL_INSTANCE
    return NULL;
#else
    instance* self = calloc(1, sizeof(instance));
    self->gain = 1.0;
    return self;
#endif
}

EXPORT void destroy_instance(void* self)
{
    record("destroy_instance");
    free(self);
}

EXPORT int32_t get_fx_param_count(void* self)
{
    (void)self;
    record("get_fx_param_count");
#ifdef HUGE_COUNT
    return INT32_MAX;
#else
    return 4;
#endif
}

EXPORT bool get_fx_param(void* self, int32_t index, char* buffer, size_t* length)
{
    (void)self;
    if (index < 0 || index > 3)
        return false;
    char line[64];
    snprintf(line, sizeof line, "get_fx_param %d %zu", index, *length);
    record(line);
#ifdef REFUSE_SECOND
    if (index == 1)
        return false;
#endif
    const char* text = records[index];
#ifdef BAD_TEXTS
    if (index == 2)
        text = "no record at all";
#endif
    size_t size = strlen(text);
    if (size > *length)
        size = *length;
    memcpy(buffer, text, size);
    *length = size;
#ifdef BAD_TEXTS
    if (index == 1)
        *length = (size_t)1 << 20;
#endif
    return true;
}

EXPORT void set_fx_param(void* self, int32_t index, const char* text, size_t length)
{
    char line[64];
    snprintf(line, sizeof line, "set_fx_param %d %zu", index, length);
    record(line);
    if (index >= 0 && index < 8) {
        size_t size = length < sizeof last_texts[0] - 1 ? length : sizeof last_texts[0] - 1;
        memcpy(last_texts[index], text, size);
        last_texts[index][size] = '\0';
    }
    /* The gain is the value of the record named gain, wherever it stands in the program's list. */
    const char* name = strstr(text, "<name>\ngain\n</name>");
    const char* value = strstr(text, "<value>\n");
    if (name != NULL && value != NULL)
        ((instance*)self)->gain = atof(value + 8);
}

EXPORT void on_button_param_event(void* self, int32_t id)
{
    (void)self;
    char line[64];
    snprintf(line, sizeof line, "on_button_param_event %d", id);
    record(line);
}

EXPORT void initialize(void* self)
{
    (void)self;
    record("initialize");
}

EXPORT void release(void* self)
{
    (void)self;
    record("release");
}

EXPORT void set_tex_source(void* self, int32_t slot, const texture_source* source)
{
    char line[128];
    snprintf(line, sizeof line, "set_tex_source %d %d %u %d %d %d", slot, source->internal_format, source->texture,
             source->width, source->height, source->depth);
    record(line);
    if (slot == 0 || slot == 1) {
        ((instance*)self)->sources[slot] = *source;
        ((instance*)self)->has_source[slot] = 1;
    }
}

#ifndef MISSING_RENDER
EXPORT void render(void* self, int32_t width, int32_t height)
{
    char line[64];
    snprintf(line, sizeof line, "render %d %d", width, height);
    record(line);
    instance* me = self;
    if (!me->has_source[0])
        return;
    const texture_source* source = &me->sources[0];
    /* Input 0 over the whole viewport, modulated by the gain (the colour is clamped to 0..1 by GL). */
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, source->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f((float)me->gain, (float)me->gain, (float)me->gain, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f((float)source->width, 0), glVertex2f(1, 0);
    glTexCoord2f((float)source->width, (float)source->height), glVertex2f(1, 1);
    glTexCoord2f(0, (float)source->height), glVertex2f(0, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    me->has_source[0] = me->has_source[1] = 0;
}
#endif

EXPORT const char* test_plugin_calls(void)
{
    return calls;
}

EXPORT const char* test_plugin_last_text(int32_t index)
{
    return index >= 0 && index < 8 ? last_texts[index] : "";
}

EXPORT void test_plugin_reset(void)
{
    calls[0] = '\0';
    memset(last_texts, 0, sizeof last_texts);
}
