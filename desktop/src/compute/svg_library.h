#pragma once
// librsvg with cairo and fontconfig, loaded when the first figure is drawn:
// the window's first frame needs none of them, and some forty libraries
// loaded with the program would delay it.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>

namespace qorven {

// The functions the figure rasteriser calls, by their libraries' names.
#define QORVEN_SVG_FUNCTIONS(X)                                                                                     \
  X(FcConfigCreate) X(FcConfigParseAndLoadFromMemory) X(FcConfigParseAndLoad) X(FcConfigBuildFonts)                \
  X(FcConfigSetCurrent) X(FcConfigDestroy) X(g_object_unref) X(g_error_free) X(rsvg_handle_new_from_data)          \
  X(rsvg_handle_set_dpi) X(rsvg_handle_set_stylesheet) X(rsvg_handle_get_intrinsic_size_in_pixels)                 \
  X(rsvg_handle_get_intrinsic_dimensions) X(rsvg_handle_render_document) X(cairo_image_surface_create)             \
  X(cairo_create) X(cairo_scale) X(cairo_surface_status) X(cairo_destroy) X(cairo_surface_flush)                   \
  X(cairo_image_surface_get_data) X(cairo_image_surface_get_stride) X(cairo_surface_destroy)

struct SvgLibrary {
#define QORVEN_SVG_FIELD(name) decltype(&::name) name;
  QORVEN_SVG_FUNCTIONS(QORVEN_SVG_FIELD)
#undef QORVEN_SVG_FIELD
};

// The functions, loaded by the first call from any thread; null when the
// library or one of its functions cannot be found.
const SvgLibrary* svg_library();

}  // namespace qorven
