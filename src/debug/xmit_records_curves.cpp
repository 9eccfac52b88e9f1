// Curve records of the debug transmit dump: sampled parametric curves, the curve-extension block,
// offsets and their chains, copies of parametric curves, conics and the provider's profile curves.

#include <cstring>
#include <string>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "debug/xmit_writer.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "interface/xmit_stream.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry_node.h"
#include "profile/hxb_provider.h"
#include "sets/non_rigid_set.h"
#include "evaluate/dimension_system.h"
#include "zrv/zrv_enums.h"

namespace {

// The limit serves two ends here: mask_text breaks a line that would reach it, and write_sample
// loads it into column_ before the first value of a sample.
constexpr std::uint64_t kBreakColumn = 80;

// The result goes out as FPARTITION, where 0 stands for a node without a dimension system.
int partition_of(ZRV2_g_node* node) {
  ZRV2_idimension_system* system = node->dimension_system();
  return system != nullptr ? system->order_number : 0;
}

// The names of the set bits among the lowest `bits` of a mask word joined by "|", broken with a newline
// and a blank before a name that would reach 80 columns.
std::string mask_text(std::uint32_t mask, int bits, const char* (*name_of)(int)) {
  std::string text;
  // Tracks the width of the current output line, not of the whole text. With 75 characters used, a
  // name of 5 gives 80 and is moved to a new line; the count restarts at 1 for the leading blank
  // and ends at 6. The separator has been appended by then, so "|" closes the old line.
  std::uint64_t count = 0;
  bool first = true;
  for (int bit = 0; bit < bits; ++bit) {
    // name_of receives the value of the bit, not its index: bit 5 is looked up as 32. Set bits at
    // or above `bits` leave no trace in the text.
    const int value = 1 << bit;
    if ((mask & static_cast<std::uint32_t>(value)) == 0) continue;
    if (!first) {
      text += "|";
      ++count;
    }
    first = false;
    const char* name = name_of(value);
    // A bit without a name still gets its separator, so a nameless bit between A and B shows as
    // "A||B".
    if (name == nullptr) name = "";
    const std::uint64_t length = std::strlen(name);
    if (count + length >= kBreakColumn) {
      text += "\n ";
      count = 1;
    }
    text += name;
    count += length;
  }
  return text;
}

}  // namespace

// Gives code outside this file the same naming and line breaking that write_conic uses for its
// MASK field.
std::string zrv2_xmit_mask_text(std::uint32_t mask, int bits, const char* (*name_of)(int)) {
  return mask_text(mask, bits, name_of);
}

// ---- shared curve pieces ----

void ZRV2_xmit_writer::write_curve_extensions(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return;
  ZRV2_end_extension* minimum = geometry->min_end_extension();
  ZRV2_end_extension* maximum = geometry->max_end_extension();
  const int count = (minimum != nullptr ? 1 : 0) + (maximum != nullptr ? 1 : 0);
  // A curve without end extensions writes nothing here, not even a zero count, so a reader must
  // treat the whole block as optional.
  if (count == 0) return;
  write_int("NO OF EXTENSIONS", count);
  begin_list("CURVE EXTENSION DATA");
  // The list is closed right after its title because write_extension_line ends its own row. The
  // column count is then reset, so that the first row starts from an empty line.
  end_list();
  column_ = 0;
  if (minimum != nullptr) write_extension_line(minimum);
  if (maximum != nullptr) write_extension_line(maximum);
}

// Writes one row of four names, two parameters and, for some types, a closing integer. The caller
// has tested for null already; a null extension passed here would still end the list and so leave
// an empty row.
void ZRV2_xmit_writer::write_extension_line(ZRV2_end_extension* extension) {
  if (extension != nullptr) {
    write_list_name(zrv2_para_ext_type_name(extension->type()));
    write_list_name(zrv2_para_ext_end_name(extension->end()));
    write_list_name(zrv2_para_ext_start_type_name(extension->start_type()));
    write_list_name(zrv2_para_ext_end_type_name(extension->end_type()));
    write_list_real(extension->start_parameter());
    write_list_real(extension->end_parameter());
    // The row length depends on the type: a custom extension ends in 1, a linear or BS polynomial
    // one in 0, and other types have no such integer. The type name at the start of the row tells
    // a reader which form follows.
    if (extension->type() == ZRV_PARA_EXT_TYPE_CUSTOM) write_list_int(1);
    else if (extension->type() == ZRV_PARA_EXT_TYPE_LINEAR || extension->type() == ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL)
      write_list_int(0);
  }
  end_list();
}

void ZRV2_xmit_writer::write_sample(double parameter, const ZRV2_vector_2d& p, const ZRV2_vector_2d& d1,
                                    const ZRV2_vector_2d& d2) {
  // The counter is set to the limit instead of being cleared as in the extension block, so the
  // parameter is written with the line counted as full. Parameter, point and both derivatives then
  // form one list, closed by end_list.
  column_ = kBreakColumn;
  write_list_real(parameter);
  write_vector_row(p);
  write_vector_row(d1);
  write_vector_row(d2);
  end_list();
}

void ZRV2_xmit_writer::write_sample(ZRV2_geometry* geometry, double parameter) {
  ZRV2_vector_2d p(0.0, 0.0);
  ZRV2_vector_2d d1(0.0, 0.0);
  ZRV2_vector_2d d2(0.0, 0.0);
  // The last argument is 2 here, whereas write_discontinuities passes 0 and 1 to get the two sides
  // of a break. The vectors start at zero, so they hold defined values before the call.
  geometry->evaluate(parameter, &p, &d1, &d2, 1, 2);
  write_sample(parameter, p, d1, d2);
}

// The count names the discontinuities, but the data holds two samples for each of them, so 3
// discontinuities give 6 samples. The node must have a geometry object, as it is used without a
// test.
void ZRV2_xmit_writer::write_discontinuities(ZRV2_g_node* node) {
  ZRV2_geometry* geometry = node->geometry_object();
  const int n = geometry->discontinuity_count();
  write_int("NO OF DISCONS", n);
  if (n <= 0) return;
  begin_list("DISCON DATA");
  // Discontinuities are numbered from 1 to n inclusive. Of the answers, the parameter t alone is
  // used; the written vectors come from evaluating the curve again at t.
  for (int i = 1; i <= n; ++i) {
    double t = 0.0;
    ZRV2_vector_2d point;
    ZRV2_vector_2d before;
    ZRV2_vector_2d after;
    geometry->discontinuity_data(i, &t, &point, &before, &after, 1);
    // Both samples have the same parameter and differ in the side passed to evaluate, which is how
    // a jump in a derivative becomes visible in the dump.
    for (int side = 0; side <= 1; ++side) {
      ZRV2_vector_2d p(0.0, 0.0);
      ZRV2_vector_2d d1(0.0, 0.0);
      ZRV2_vector_2d d2(0.0, 0.0);
      geometry->evaluate(t, &p, &d1, &d2, 1, side);
      write_sample(t, p, d1, d2);
    }
  }
}

// Note the parameter order: upper comes before lower. The help parameters are gathered first and
// written as samples, then the range is sampled in `level` equal steps.
void ZRV2_xmit_writer::write_help_parameters_and_samples(ZRV2_g_node* node, int level, double upper, double lower) {
  ZRV2_geometry* geometry = node->geometry_object();
  ZRV2_help_pt_heap heap;
  int count = 0;
  if (node->end_links != nullptr && node->end_links->head != nullptr) {
    ZRV2_node* link = node->end_links->head;
    // The links form a ring, so the walk tests for the head after stepping; a plain loop with the
    // test in front would end before the first link.
    do {
      auto* d = dynamic_cast<ZRV2_d_node*>(static_cast<ZRV2_ap_node*>(link)->node());
      if (d != nullptr && d->measured_kind() == 0) {
        // A node without dimension data still counts and contributes the parameter -1, so the
        // number of entries equals the number of matching links.
        double t = -1.0;
        ZRV2_dimension_data* data = d->dimension_data();
        if (data != nullptr) data->help_parameter_on(geometry, &t);
        heap.push_parameter(t);
        ++count;
      }
      link = link->next;
    } while (link != node->end_links->head);
  }
  // The count comes from the pushes and the samples below come from the pops, so the two agree as
  // long as the heap hands back what was pushed. The samples follow its pop order, not the ring
  // order.
  write_int("NO OF HELP PARAMS", count);
  if (count > 0) {
    begin_list("HELP PARAM DATA");
    double t = 0.0;
    while (heap.pop_parameter(&t) != 0) write_sample(geometry, t);
  }
  // A negative level is treated as 0 and gives a single sample at the upper end, with the division
  // skipped. Level 4 over the range 0 to 2 gives a step of 0.5: samples at 0, 0.5, 1 and 1.5 from
  // the loop, then 2, five points as announced.
  const int n = level > 0 ? level : 0;
  write_int("NO OF POINTS", n + 1);
  begin_list("SAMPLE POINTS");
  const double step = n > 0 ? (upper - lower) / n : 0.0;
  for (int i = 0; i < n; ++i) write_sample(geometry, lower + i * step);
  // The last point uses the upper limit itself instead of lower + n * step, so rounding in the
  // step cannot move the end of the range.
  write_sample(geometry, upper);
}

// ---- parametric curves ----

int ZRV2_xmit_writer::write_hxb_geometry(ZRV2_g_node* node) {
  ZRV2_hxb_provider* provider = context_ != nullptr ? context_->provider : nullptr;
  if (provider == nullptr) return 0;
  // dump_begin must come before the first curve and is sent once per writer; the flag keeps later
  // curves from sending it again.
  if (provider_begun_ == 0) {
    provider->dump_begin(stream_);
    provider_begun_ = 1;
  }
  ZRV2_xmit_exchange in;
  ZRV2_xmit_exchange out;
  fill_exchange(&in);
  ZRV2_geometry* geometry = node->geometry_object();
  const bool written = provider->dump_curve(geometry != nullptr ? geometry->profile_handle() : nullptr, &in, &out,
                                            static_cast<unsigned char>(profile_));
  // The provider's answer is taken over even when dump_curve reports false, and before the result
  // is returned, so that records written afterwards continue from it.
  exchange_counters(out);
  return written ? 1 : 0;
}

void ZRV2_xmit_writer::write_debug_parametric(int level, ZRV2_g_node* node) {
  ZRV2_geometry* geometry = node->geometry_object();
  // The guard lives until the method returns, so the limits, the direction and the samples are all
  // taken in the state it sets up.
  ZRV2_end_extension_guard without_extensions(geometry);
  const int t = take_record_tag();
  write_int("CLASS DEBUG_PAR_GEOM", t);
  write_hxb_internal_line(geometry);
  write_int("DP_VERSION", 2);
  double upper = 0.0;
  double lower = 0.0;
  const bool bounded = geometry->limits(upper, lower);
  write_int("FIS_PERIODIC", bounded ? 0 : 1);
  write_curve_extensions(geometry);
  // A curve without limits is dumped over one period starting at 0. With a period of 6 the fields
  // read 6, 0 and 6; a bounded curve from 2 to 5 gives 5, 2 and 3. The sampling below uses the
  // same range.
  if (!bounded) {
    upper = geometry->period();
    lower = 0.0;
  }
  write_real("MAX PARAMETER", upper);
  write_real("MIN PARAMETER", lower);
  write_real("FPERIOD", upper - lower);
  ZRV2_vector_2d direction;
  write_pair("DIRECTION", geometry->curve_direction(direction, 1));
  write_discontinuities(node);
  write_help_parameters_and_samples(node, level, upper, lower);
  write_end_marker();
  // The curve is written as two records. This second one takes its own tag and points back to the
  // geometry record through t, so the geometry has to be written first.
  write_int("CLASS DEBUG_PARAMETRIC", take_record_tag());
  write_common_fields(node, take_display_position());
  write_int("FPARAMETRIC TAG", t);
}

// ---- offsets and copies ----

void ZRV2_xmit_writer::write_offsets_and_copies(ZRV2_g_node* node, int geometry_tag, int main_tag) {
  ZRV2_geometry* geometry = node->geometry_object();
  double upper = 0.0;
  double lower = 0.0;
  // A missing geometry counts as periodic, the same answer as for a curve without limits. This
  // flag and the ellipse flag describe the start curve and are handed down unchanged through its
  // chain of offsets.
  const int periodic = geometry != nullptr && geometry->limits(upper, lower) ? 0 : 1;
  const int ellipse = node->kind() == kGKindEllipse ? 1 : 0;
  write_offsets(node, 0.0, geometry_tag, main_tag, 0, periodic, ellipse);
  // Offsets of attached nodes are written with the tags of the main node as their parents, as if
  // they hung on it directly. Copies are followed for the main node alone.
  for (int i = 0;; ++i) {
    ZRV2_g_node* attached = node->attached_node(i);
    if (attached == nullptr) break;
    write_offsets(attached, 0.0, geometry_tag, main_tag, 0, periodic, ellipse);
  }
  write_copies(node, geometry_tag, main_tag);
}

// Offsets of offsets and copies of offsets (and offsets of copies) nest as deep as the host chains
// them. The walk keeps its pending steps in a work list, not on the call stack, so a chain of any
// length is written whole in the order of a depth-first visit: each offset's records, its copies, then
// its own offsets, before the next offset of the same list. A node that already has a tag was written
// and is not visited again, so a ring of references ends.
struct ZRV2_xmit_writer::family_step {
  // kOffsets and kCopies expand the list of a node into further steps; kOneOffset and kOneCopy
  // write the records of one node and queue what hangs on it.
  enum kind_code : std::uint8_t { kOffsets, kOneOffset, kCopies, kOneCopy };
  kind_code kind;
  std::uint8_t periodic;
  std::uint8_t ellipse;
  ZRV2_g_node* node;
  // Offset distance of the parent, 0 for a start curve or a copy. The written OFFSET is measured
  // from it.
  double base;
  std::int32_t parent_geometry;
  std::int32_t parent_main;
  // Number of offsets between this step and the start curve or copy; 0 means offset directly from
  // it.
  std::int32_t depth;
};

void ZRV2_xmit_writer::write_offsets(ZRV2_g_node* node, double base, int parent_geometry, int parent_main, int depth,
                                     int periodic, int ellipse) {
  write_family(family_step{family_step::kOffsets, static_cast<std::uint8_t>(periodic),
                           static_cast<std::uint8_t>(ellipse), node, base, parent_geometry, parent_main, depth});
}

// The two flags are 0 because a copy does not inherit them: write_copy_records finds out afresh
// whether the copy is periodic.
void ZRV2_xmit_writer::write_copies(ZRV2_g_node* node, int parent_geometry, int parent_main) {
  write_family(family_step{family_step::kCopies, 0, 0, node, 0.0, parent_geometry, parent_main, 0});
}

void ZRV2_xmit_writer::write_family(const family_step& first) {
  ZRV2_inline_vector<family_step> pending;
  ZRV2_inline_vector<ZRV2_g_node*> found;
  pending.push_back(first);
  while (!pending.empty()) {
    // Taken by value, since pop_back ends the stored element and later pushes may reuse or move
    // its place.
    const family_step step = pending.back();
    pending.pop_back();
    ZRV2_g_node* node = step.node;
    if (node == nullptr) continue;
    switch (step.kind) {
      case family_step::kOffsets: {
        if (node->offset_refs == nullptr || node->offset_refs->head == nullptr) break;
        found.clear();
        ZRV2_node* ref = node->offset_refs->head;
        do {
          ZRV2_g_node* offset = static_cast<ZRV2_offset_ref_node*>(ref)->offset_node;
          // The tag test here keeps written nodes off the list, but a node can still gain its tag
          // while it waits, which is why kOneOffset tests again.
          if (offset != nullptr && offset != node && find_tag(offset) == 0) found.push_back(offset);
          ref = ref->next;
        } while (ref != node->offset_refs->head);
        // Pushed last to first, so that they are written in list order.
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
          // Siblings share the base distance, parent tags, flags and depth of the list step; only
          // the kind and the node change. For a list A, B the stack gets B and then A, so A and
          // its whole subtree are finished before B is popped.
          family_step one = step;
          one.kind = family_step::kOneOffset;
          one.node = *it;
          pending.push_back(one);
        }
        break;
      }
      case family_step::kOneOffset: {
        if (find_tag(node) != 0) break;  // reached twice through one list
        double d = 0.0;
        // Writing also registers the tag of the node, which must happen before its own lists are
        // expanded. The absolute distance d becomes the base for the next level.
        const int t = write_offset_records(node, step, &d);
        // Its copies first, then its own offsets (pushed in the reverse order).
        pending.push_back(
            family_step{family_step::kOffsets, step.periodic, step.ellipse, node, d, t, t + 1, step.depth + 1});
        pending.push_back(family_step{family_step::kCopies, 0, 0, node, 0.0, t, t + 1, 0});
        break;
      }
      case family_step::kCopies: {
        if (node->copy_refs == nullptr || node->copy_refs->get_count() == 0) break;
        // The first call asks for the number, the second fills a buffer of that size. Slots that
        // stay unfilled remain null and are skipped below.
        const int n = node->count_dependencies_flagged(0, nullptr, nullptr);
        if (n <= 0) break;
        std::vector<ZRV2_g_node*> nodes(static_cast<std::size_t>(n), nullptr);
        node->count_dependencies_flagged(n, nodes.data(), nullptr);
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
          ZRV2_g_node* copy = *it;
          // Dependencies may include other nodes, so a node is taken only if it is a copy with
          // this node as its root and has no tag yet.
          if (copy != nullptr && copy != node && copy->is_copy_g_node() != 0 && copy->get_copy_root() == node &&
              find_tag(copy) == 0)
            pending.push_back(
                family_step{family_step::kOneCopy, 0, 0, copy, 0.0, step.parent_geometry, step.parent_main, 0});
        }
        break;
      }
      case family_step::kOneCopy: {
        if (find_tag(node) != 0) break;
        int periodic = 0;
        const int t = write_copy_records(node, step.parent_geometry, step.parent_main, &periodic);
        // Offsets of a copy start afresh: base 0, depth 0, no ellipse flag, and the copy's own
        // tags as parents.
        pending.push_back(
            family_step{family_step::kOffsets, static_cast<std::uint8_t>(periodic), 0, node, 0.0, t, t + 1, 0});
        break;
      }
    }
  }
}

int ZRV2_xmit_writer::write_offset_records(ZRV2_g_node* offset, const family_step& step, double* distance) {
  ZRV2_geometry* geometry = offset->geometry_object();
  write_end_marker();
  const double d = geometry != nullptr ? geometry->offset_distance(1) : 0.0;
  // The host gives an absolute distance, the record holds the step from the parent. With base 2
  // and distance 5 the record says OFFSET 3, SIDE 1; with base 5 and distance 2 it says OFFSET 3,
  // SIDE 0.
  const double diff = d - step.base;
  // The elliptic form is used for a first-level offset alone; a deeper offset is written as
  // parametric even if its kind is offset ellipse. Elliptic records use sides 3 and 2 in place of
  // 1 and 0.
  const bool elliptic = step.depth == 0 && offset->kind() == kGKindOffsetEllipse;
  const int side = elliptic ? (diff >= 0.0 ? 3 : 2) : (diff >= 0.0 ? 1 : 0);
  const int t = take_record_tag();
  write_int(elliptic ? "CLASS OFFSET_G_ELL " : "CLASS OFFSET_G_PARA ", t);
  write_int("FROM ELLIPSE ", step.ellipse);
  write_int("FIS_PERIODIC ", step.periodic);
  write_curve_extensions(geometry);
  write_int("OFFPARENT TAG ", step.parent_geometry);
  write_real("OFFSET ", diff < 0.0 ? -diff : diff);
  write_int("SIDE ", side);
  // Registers the node as written, which ends rings in write_family. The class line below and the
  // callers use t + 1 for this tag, so no other record tag may be taken since t was.
  add_tag(offset, take_record_tag());
  write_end_marker();
  write_int(elliptic ? "CLASS OFFSET_P_ELL " : "CLASS OFFSET_P_PARA ", t + 1);
  write_common_fields(offset, take_display_position());
  write_int("FPARAMETRIC TAG ", t);
  // The geometry record named the parent's geometry tag; this one names the parent's main tag.
  write_int("OFFPARENT TAG ", step.parent_main);
  write_int("FDEBUG_INT", offset->order_number);
  write_int("FPARTITION", partition_of(offset));
  write_end_marker();
  *distance = d;
  return t;
}

// Entry for a single copy: it does nothing for a null or already written node, and otherwise
// writes the copy's records and then its chain of offsets.
void ZRV2_xmit_writer::write_copy(ZRV2_g_node* copy, int parent_geometry, int parent_main) {
  if (copy == nullptr || find_tag(copy) != 0) return;
  int periodic = 0;
  const int t = write_copy_records(copy, parent_geometry, parent_main, &periodic);
  write_offsets(copy, 0.0, t, t + 1, 0, periodic, 0);
}

int ZRV2_xmit_writer::write_copy_records(ZRV2_g_node* copy, int parent_geometry, int parent_main, int* periodic) {
  ZRV2_geometry* geometry = copy->geometry_object();
  // Starts as the identity, which stays in place when there is no geometry or no transform; the
  // five values written below are then 1, 0, 0, 0, 1.
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ZRV2_transform_2d* transform = geometry != nullptr ? geometry->copy_transform() : nullptr;
  if (transform != nullptr)
    transform->to_matrix(matrix, zrv2_angular_resolution(context_), zrv2_linear_resolution(context_), nullptr, nullptr,
                         nullptr);
  const int t = take_record_tag();
  write_int("CLASS COPY_PARAMETRIC_GEOMETRY", t);
  write_int("FPARENT TAG", parent_geometry);
  begin_list("FTRANSFORM");
  write_list_real(matrix[0]);
  write_list_real(matrix[1]);
  write_list_real(matrix[2]);
  write_list_real(matrix[5]);
  write_list_real(1.0);
  end_list();
  write_end_marker();
  // The second tag has to follow t directly, because the class line and the callers compute it as
  // t + 1.
  add_tag(copy, take_record_tag());
  write_int("CLASS COPY_PARAMETRIC", t + 1);
  write_common_fields(copy, take_display_position());
  write_int("FPARAMETRIC TAG", t);
  write_int("FPARENT TAG", parent_main);
  write_end_marker();
  // Found for the caller, which passes it on to the copy's offsets; the copy's own records do not
  // contain it.
  double upper = 0.0;
  double lower = 0.0;
  *periodic = geometry != nullptr && geometry->limits(upper, lower) ? 0 : 1;
  return t;
}

// ---- conics ----

void ZRV2_xmit_writer::write_conic(ZRV2_g_node* node, int* geometry_tag, int* main_tag) {
  // The conic node may be null, in which case mask and rigidity are written from 0. The geometry
  // object is required.
  ZRV2_conic_g_node* conic = zrv2_as_conic_node(node);
  ZRV2_geometry* geometry = node->geometry_object();
  const int t = take_record_tag();
  *geometry_tag = t;
  write_int("CLASS CONIC_GEOMETRY", t);
  write_int("FIS_PERIODIC", 0);
  const std::uint32_t mask = conic != nullptr ? conic->conic_mask : 0;
  // Names the 11 lowest bits; the bit with value 32 is tested again below to decide on the control
  // vertices.
  write_name("MASK", mask_text(mask, 11, zrv2_conic_mask_name).c_str());
  write_name("TYPE ", zrv2_conic_type_name(geometry->conic_type()));
  write_name("SHAPE ", zrv2_conic_shape_name(geometry->conic_shape()));
  write_name("RIGIDITY", zrv2_conic_rigidity_name(conic != nullptr ? conic->rigidity : 0));
  if (geometry->conic_has_rho()) write_real("BEZIER RHO", geometry->conic_rho());
  const int points = node->control_point_total();
  write_int("CP_N", points);
  begin_list("CP_VECTORS");
  for (int i = 0; i < points; ++i) {
    ZRV2_vector_2d p;
    write_vector_row(geometry->conic_control_point(p, i, 1));
  }
  write_curve_extensions(geometry);
  write_end_marker();
  // The main tag is kept in a variable and handed back with the geometry tag;
  // write_offsets_and_copies expects such a pair as parents.
  const int t2 = take_record_tag();
  *main_tag = t2;
  add_tag(node, t2);
  write_int("CLASS CONIC", t2);
  write_common_fields(node, take_display_position());
  write_int("FPARAMETRIC TAG", t);
  write_int("FREGENERATED", 1);
  write_int("FADD_CONSTRAINTS", 0);
  if ((mask & 32u) != 0) {
    begin_list("CONTROL VERTICES");
    for (int i = 0; i < points; ++i) {
      ZRV2_g_node* vertex = conic != nullptr && conic->control_points != nullptr ? conic->control_points[i] : nullptr;
      ZRV2_geometry* vertex_geometry = vertex != nullptr ? vertex->geometry_object() : nullptr;
      // A vertex that is absent, has no geometry or is internal is written as 0 instead of being
      // left out, so that entry i still belongs to control point i.
      if (vertex == nullptr || vertex_geometry == nullptr || vertex_geometry->is_internal()) write_list_int(0);
      else write_list_int(tag_of(vertex->get_original()));
    }
    end_list();
  }
  write_int("FDEBUG_INT", node->order_number);
  write_int("FPARTITION", partition_of(node));
  write_end_marker();
  if (conic != nullptr) {
    // When reading from the owner, the query must precede the line below, which writes the answer
    // and node stored in the conic.
    if (zrv2_read_from_owner(context_) != 0) conic->query_scaling_centre();
    write_scaling_centre(conic->scaling_centre_answer, conic->scaling_centre_node);
  }
}
