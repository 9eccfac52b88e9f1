// Shared freedoms and duplicate constraints: geometries that one equivalence class says are equal in
// position, direction or size share the freedom itself (the later record takes the earlier one's
// owner code, so both get one column), and the later geometry is moved onto the earlier one so the
// shared variable starts consistent. Constraints that repeat a relation are marked as duplicates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/heap_sort.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/node_reads.h"
#include "numeric/secondary_sharing_order.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kRelativeTolerance;

using Source = ZRV2_subdiagram_g_record::source_kind;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_set_kind;
// Kinds that share nothing: NUMBER, VECTOR, STAR_NODE, CHAIN, NOT_GEOMETRY, HXB_LOOP_HUB_NODE.
using zrv2_node_reads::is_public;
// A CIRCLE and a FIXED_RADIUS_CIRCLE never share identity or location.
bool circle_pair(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  const int ka = a->kind(), kb = b->kind();
  return (ka == kGKindCircle && kb == kGKindFixedRadiusCircle) || (ka == kGKindFixedRadiusCircle && kb == kGKindCircle);
}

ZRV2_geometry* geometry_of(ZRV2_g_node* g) { return zrv2_node_reads::public_geometry_of(g); }

// The records of a usual numerical group, and the class keys (at most five a record) searched in a
// short list: a group of up to eight records needs no hash set.
constexpr std::size_t kFewRecords = 32;
constexpr std::size_t kFewClassKeys = 40;

// An index per original node. The few records of a usual group are looked up in a short list
// searched in turn, which needs no allocation; a larger group uses a hash map. Both answer alike.
class original_index_map {
 public:
  // The choice between list and map is made once from the record count and kept for the object's
  // life. With 32 records or fewer the list is used; 33 switch to the map. Both users file at most
  // one key per record, so the list stays within kFewRecords entries.
  explicit original_index_map(std::size_t records) : hashed_(records > kFewRecords) {}
  // Sets the index of `key`; the last one set stands.
  void assign(ZRV2_g_node* key, std::size_t value) {
    if (hashed_) {
      many_[key] = value;
      return;
    }
    // The list is searched before anything is appended, so a key occurs once and find cannot meet
    // a stale earlier index. Setting index 1 and then index 4 for one original leaves a single
    // entry holding 4.
    for (auto& entry : few_)
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    few_.push_back({key, value});
  }
  // Files `value` under `key` unless it holds one; answers the index held and whether it was filed.
  std::pair<std::size_t, bool> emplace(ZRV2_g_node* key, std::size_t value) {
    if (hashed_) {
      const auto [found, inserted] = many_.emplace(key, value);
      return {found->second, inserted};
    }
    // Unlike assign, an index already filed wins here. That is what lets
    // merge_identical_geometries join later copies to the first primary of an original rather than
    // to the latest one.
    if (const std::size_t* held = find(key)) return {*held, false};
    few_.push_back({key, value});
    return {value, true};
  }
  // The index held under `key`, null when none.
  const std::size_t* find(ZRV2_g_node* key) const {
    // The answer points into the container itself, so it must be read before another key is filed,
    // since growing the list may move its entries.
    if (hashed_) {
      const auto found = many_.find(key);
      return found != many_.end() ? &found->second : nullptr;
    }
    for (const auto& entry : few_)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  bool empty() const { return hashed_ ? many_.empty() : few_.empty(); }

 private:
  bool hashed_;
  ZRV2_inline_vector<std::pair<ZRV2_g_node*, std::size_t>, kFewRecords> few_;
  std::unordered_map<ZRV2_g_node*, std::size_t> many_;
};

// Per primary record: true when a later primary record is in one of its classes (identity,
// direction either way, location, radius, minor radius), the only relations through which
// share_with_primaries joins two non-set geometries. A set turns through any of its members, so
// with a set among the records every entry is true. One pass from the back, so the cost is
// linear in the records rather than in their pairs.
template <class Records>
void later_class_partners(const Records& records, ZRV2_inline_vector<char, kFewRecords>& partner) {
  partner.clear();
  // One zero entry per record is laid down first, so partner can be indexed by record position
  // even for records that are skipped below.
  for (std::size_t i = 0; i < records.size(); ++i) partner.push_back(0);
  // The keys met so far: a short list searched in turn while the group is small (no allocation),
  // a hash set beyond; either answers the same membership.
  ZRV2_inline_vector<std::uint64_t, kFewClassKeys> few;
  std::unordered_set<std::uint64_t> many;
  // Five keys a record and 40 places give a limit of 8 records for the list; a ninth record
  // selects the hash set.
  const bool hashed = records.size() > kFewClassKeys / 5;
  const auto met = [&](std::uint64_t k) {
    return hashed ? many.count(k) != 0 : std::find(few.begin(), few.end(), k) != few.end();
  };
  // The relation number sits above bit 40 and the class magnitude below it, so class 7 of location
  // and class 7 of radius give different keys. The sign is dropped: direction classes 7 and -7
  // both become relation 2 with value 7, because opposite classes can share a direction too, as a
  // perpendicular.
  auto key = [](std::uint64_t relation, std::int64_t value) {
    return (relation << 40) ^ static_cast<std::uint64_t>(value < 0 ? -value : value);
  };
  // Walking from the back means the keys met so far belong to later records, which is exactly what
  // an entry has to report. The unsigned index is tested before it is decremented, so the loop
  // ends properly at record 0 and does nothing for an empty list.
  for (std::size_t i = records.size(); i-- > 0;) {
    const ZRV2_g_node* const g = records[i]->g_node;
    if (g == nullptr) continue;
    if (is_set_kind(g->kind())) {
      // The whole array is overwritten, including entries of later records already worked out as
      // 0, since class keys of the set itself say nothing about the classes of its members.
      for (char& p : partner) p = 1;
      return;
    }
    std::uint64_t keys[5];
    int n = 0;
    // Identity needs a positive class, matching the test in share_with_primaries, while the other
    // relations take any nonzero class. If the two places disagreed, a record could be skipped
    // although it has something to share.
    if (g->identity_class > 0) keys[n++] = key(1, g->identity_class);
    if (g->direction_class != 0) keys[n++] = key(2, g->direction_class);  // opposite classes share a key
    if (g->location_class != 0) keys[n++] = key(3, g->location_class);
    if (g->radius_class != 0) keys[n++] = key(4, g->radius_class);
    if (g->minor_radius_class != 0) keys[n++] = key(5, g->minor_radius_class);
    // The lookup comes before the record's own keys are filed; otherwise a record would match
    // itself. With records A and B both in direction class 3, B is visited first, finds nothing
    // and stays 0, then A finds B's key and gets 1.
    for (int k = 0; k < n; ++k)
      if (met(keys[k])) partner[i] = 1;
    for (int k = 0; k < n; ++k) {
      if (hashed) many.insert(keys[k]);
      else if (!met(keys[k])) few.push_back(keys[k]);
    }
  }
}

// Columns hold owner codes during sharing: an unshared freedom of primary i holds i, one of
// secondary j holds ~j, and a shared freedom holds the code copied from its source. No range is
// checked here, so callers first test in_range or stop at the smaller freedom_count.
int& column(ZRV2_subdiagram_g_record* r, int i) { return r->columns[static_cast<std::size_t>(i)]; }
// A kind without the wanted freedom reports index -1, which this test rejects, so callers can pass
// the result of direction_freedom_index on without checking it first.
bool in_range(const ZRV2_subdiagram_g_record* r, int i) { return i >= 0 && i < r->freedom_count; }

// Signed angle of b's reference direction from a's, in (-pi, pi].
double direction_angle(ZRV2_geometry* a, ZRV2_geometry* b) {
  ZRV2_vector_2d u, v;
  a->reference_direction(u, 1);
  b->reference_direction(v, 1);
  // The cross product gives the sine part and the dot product the cosine part, so the vectors need
  // no common length. For u = (1, 0) and v = (0, 2) this is atan2(2, 0), a quarter turn.
  return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
}

// The deviation of an angle from 0 modulo pi (parallel) or from pi/2 modulo pi (perpendicular).
double deviation_from(double angle, bool perpendicular) {
  const double pi = zrv2_numeric::kPi;
  double a = perpendicular ? angle - pi / 2 : angle;
  // std::remainder rounds to the nearest multiple of pi, so the result lies within a quarter turn
  // either side of zero and keeps its sign. A parallel pair at 3.1 gives about -0.042, not 3.1; a
  // perpendicular pair at -1.5 gives about 0.071.
  a = std::remainder(a, pi);
  return a;
}

}  // namespace

// ---- size freedoms ----

int ZRV2_subdiagram::size_freedom_index(ZRV2_g_node* g) {
  // Answers the position of the size freedom within a record's columns, or -1 for a null node or a
  // kind without one. move_sharing_geometries compares this with a loop index that is never
  // negative, so -1 simply matches nothing.
  if (g == nullptr) return -1;
  switch (g->kind()) {
    case kGKindCircle:
    case kGKindCircularPattern:
      return 2;
    case kGKindLinearPattern:
      return 0;
    case kGKindEllipse:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
      return 3;
    // The index of this kind depends on its offset root. It is 0 when the root is another
    // geometry, has its own primary record here and is driven by a dependence; in every other case
    // it is 3. The answer can therefore differ between subdiagrams for the same node.
    case kGKindOffsetParametric: {
      ZRV2_g_node* const root = g->get_offset_root();
      return root != nullptr && root != g && contains_g_node(root, 0, 1) != 0 && is_dependence_driven(root) ? 0 : 3;
    }
    case kGKindOffsetEllipse:
      return 5;
    default:
      return -1;
  }
}

// Covers a different range from size_freedom_index: both radii of an ellipse count, and so does
// index 2 of a fixed radius circle, for which size_freedom_index answers -1.
// place_symmetric_partner uses this test to let a partner move although its size is fixed.
bool ZRV2_subdiagram::is_size_freedom(ZRV2_subdiagram_g_record* record, int index) {
  if (record == nullptr || record->g_node == nullptr) return false;
  switch (record->g_node->kind()) {
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return index == 2;
    case kGKindEllipse:
    case kGKindOffsetEllipse:
      return index == 3 || index == 4;
    case kGKindScalableSet:
    case kGKindUniScalableSet:
      return index == 3;
    default:
      return false;
  }
}

// For a member of a set this may be the set rather than the geometry passed in, because record_of
// falls back to the containing set. needs_direction_row relies on that to apply its set rules to
// constraints on members.
ZRV2_g_node* ZRV2_subdiagram::record_owner_node(ZRV2_g_node* g) {
  ZRV2_subdiagram_g_record* const record = record_of(g);
  return record != nullptr ? record->g_node : nullptr;
}

// ---- identical geometries and duplicate constraints ----

void ZRV2_subdiagram::merge_identical_geometries() {
  // Each primary joins the last secondary, else the first earlier primary, with its original;
  // the maps find that record without comparing every pair.
  // Every secondary record of an original is visited in order, so the last one is the one kept.
  original_index_map last_secondary(secondary_records.size());
  for (std::size_t j = 0; j < secondary_records.size(); ++j) {
    ZRV2_subdiagram_g_record* const s = secondary_records[j].get();
    if (s->g_node != nullptr) last_secondary.assign(s->g_node->get_original_2(), j);
  }
  if (!last_secondary.empty()) {
    for (auto& p : primary_records) {
      // A nonzero link means the record has already been joined. It must not be joined again, as
      // its columns would then be overwritten with a second owner.
      if (p->identical_link != 0 || !is_public(p->g_node)) continue;
      const std::size_t* const found = last_secondary.find(p->g_node->get_original_2());
      if (found == nullptr) continue;
      const int j = static_cast<int>(*found);
      ZRV2_subdiagram_g_record* const s = secondary_records[static_cast<std::size_t>(j)].get();
      if (ZRV2_geometry* const g = geometry_of(p->g_node))
        if (ZRV2_geometry* const target = geometry_of(s->g_node)) g->make_identical(target, 1);
      // The complement marks a secondary as the partner and keeps 0 free to mean no link:
      // secondary 0 gives -1 and secondary 2 gives -3. The columns take the same negative code, so
      // the later sharing passes no longer find the primary's own code in them and leave the
      // record alone.
      p->identical_link = ~j;
      std::fill(p->columns.begin(), p->columns.end(), ~j);
      identical_geometry = 1;
    }
  }

  original_index_map first_primary(primary_records.size());
  for (std::size_t m = 0; m < primary_records.size(); ++m) {
    ZRV2_subdiagram_g_record* const b = primary_records[m].get();
    // Primaries already joined to a secondary are left out, so they cannot become the first
    // primary of an original. A record found through the map is therefore itself unjoined, and
    // links do not form chains: copies at 0, 2 and 5 give 2 and 5 both a link to 0.
    if (b->identical_link != 0 || !is_public(b->g_node)) continue;
    const auto [k, inserted] = first_primary.emplace(b->g_node->get_original_2(), m);
    if (inserted) continue;
    ZRV2_subdiagram_g_record* const a = primary_records[k].get();
    if (ZRV2_geometry* const g = geometry_of(b->g_node))
      if (ZRV2_geometry* const target = geometry_of(a->g_node)) g->make_identical(target, 1);
    // The link to a primary is the index plus one, so that record 0 is told apart from no link: a
    // copy of primary 0 stores 1 here, while its columns store the plain index 0.
    b->identical_link = static_cast<int>(k) + 1;
    const int n = std::min(b->freedom_count, a->freedom_count);
    for (int i = 0; i < n; ++i) column(b, i) = static_cast<int>(k);
    identical_geometry = 1;
  }

  // Constraints of one kind between the same two records, through different end nodes.
  auto ends = [&](ZRV2_d_node* d, ZRV2_subdiagram_g_record** ra, ZRV2_subdiagram_g_record** rb, ZRV2_g_node** ea,
                  ZRV2_g_node** eb) {
    // Records and end nodes are read separately. The records come from the constraint's end nodes,
    // through their sets if need be, while the ends compared below prefer the solving node that
    // owns the link. This allows two constraints to agree in records and still differ in ends.
    ZRV2_ap_node* const la = d->first_link();
    ZRV2_ap_node* const lb = d->second_link();
    *ea = la != nullptr ? la->owner_solving_node() : d->first_end_node();
    *eb = lb != nullptr ? lb->owner_solving_node() : d->second_end_node();
    *ra = record_of(d->first_end_node());
    *rb = record_of(d->second_end_node());
  };
  const std::size_t n = constraint_records.size();
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_subdiagram_c_record* const c = constraint_records[i].get();
    ZRV2_d_node* const d = c->node != nullptr ? c->node->as_d_node() : nullptr;
    if (d == nullptr || c->duplicate_link != 0) continue;
    // Other kinds are not compared, since two of them between the same records need not state the
    // same thing. A constraint of another kind takes part as the first of a pair when it carries
    // the identity flag.
    if (d->kind != CONCENTRIC && d->kind != PARALLEL && !d->test_flag(ZRV2_d_node::kIdentity)) continue;
    ZRV2_subdiagram_g_record *ra = nullptr, *rb = nullptr;
    ZRV2_g_node *ea = nullptr, *eb = nullptr;
    ends(d, &ra, &rb, &ea, &eb);
    // From here both records are known to exist, so a later constraint whose end has no record
    // yields a null that matches neither of them.
    if (ra == nullptr || rb == nullptr) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      ZRV2_subdiagram_c_record* const c2 = constraint_records[j].get();
      ZRV2_d_node* const d2 = c2->node != nullptr ? c2->node->as_d_node() : nullptr;
      if (d2 == nullptr || c2->duplicate_link != 0 || d2->kind != d->kind) continue;
      ZRV2_subdiagram_g_record *sa = nullptr, *sb = nullptr;
      ZRV2_g_node *fa = nullptr, *fb = nullptr;
      ends(d2, &sa, &sb, &fa, &fb);
      const bool same_records = (sa == ra && sb == rb) || (sa == rb && sb == ra);
      const bool same_ends = (fa == ea && fb == eb) || (fa == eb && fb == ea);
      // The ends may be swapped between the two constraints. A later one on exactly the same ends
      // is not marked here, just one that reaches the same records through other nodes. The link
      // is the earlier index plus one, so a repeat of constraint 3 stores 4, and marked
      // constraints are passed over as both first and second of a pair.
      if (same_records && !same_ends) c2->duplicate_link = static_cast<int>(i) + 1;
    }
  }

  // Renormalised radii of one circle record.
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_subdiagram_c_record* const c = constraint_records[i].get();
    ZRV2_v_node* const v = c->node;
    if (v == nullptr || v->is_r_node() == 0 || v->is_renormalise() == 0 || c->duplicate_link != 0) continue;
    ZRV2_g_node* const g = v->to_r_node()->geometry_node;
    if (g == nullptr || !is_circle_kind(g->kind())) continue;
    // Records are compared rather than geometry nodes, so two circle nodes carried by one record
    // count as one circle, and the later renormalise constraint is linked to the earlier one by
    // index plus one.
    ZRV2_subdiagram_g_record* const r = record_of(g);
    for (std::size_t j = i + 1; j < n; ++j) {
      ZRV2_subdiagram_c_record* const c2 = constraint_records[j].get();
      ZRV2_v_node* const v2 = c2->node;
      if (v2 == nullptr || v2->is_r_node() == 0 || v2->is_renormalise() == 0 || c2->duplicate_link != 0) continue;
      ZRV2_g_node* const g2 = v2->to_r_node()->geometry_node;
      if (g2 != nullptr && record_of(g2) == r) c2->duplicate_link = static_cast<int>(i) + 1;
    }
  }

  mark_duplicate_directions();
}

// Finds concentric constraints that became repeats through shared columns: two of them are equal
// when they join the same pair of position codes, whichever nodes they name. It therefore depends
// on the codes already being in the columns when it runs.
void ZRV2_subdiagram::mark_duplicate_concentrics() {
  struct Entry {
    ZRV2_subdiagram_c_record* record;
    int a, b;
  };
  std::vector<Entry> collected;
  for (auto& c : constraint_records) {
    ZRV2_d_node* const d = c->node != nullptr ? c->node->as_d_node() : nullptr;
    if (d == nullptr || d->kind != CONCENTRIC || c->duplicate_link != 0) continue;
    ZRV2_g_node* const ga = d->first_end_node();
    ZRV2_g_node* const gb = d->second_end_node();
    auto usable = [](ZRV2_g_node* g) {
      return g != nullptr && (g->kind() == kGKindPoint || is_circle_kind(g->kind()));
    };
    if (!usable(ga) || !usable(gb)) continue;
    ZRV2_subdiagram_g_record* const ra = record_of(ga);
    ZRV2_subdiagram_g_record* const rb = record_of(gb);
    if (ra == nullptr || rb == nullptr || ra->freedom_count < 1 || rb->freedom_count < 1) continue;
    // Equal codes mean the two centres share their position already. Such a constraint joins no
    // pair of distinct positions and is not collected, which also guarantees that a and b differ
    // in each entry kept.
    if (ra->columns[0] == rb->columns[0]) continue;
    collected.push_back({c.get(), ra->columns[0], rb->columns[0]});
  }
  for (std::size_t i = 0; i < collected.size(); ++i) {
    if (collected[i].record->duplicate_link != 0) continue;
    const int a = collected[i].a, b = collected[i].b;
    for (std::size_t j = i + 1; j < collected.size(); ++j) {
      Entry& later = collected[j];
      if (later.record->duplicate_link != 0) continue;
      const bool a_in = later.a == a || later.a == b;
      const bool b_in = later.b == a || later.b == b;
      // Because an entry's two codes differ, both being found among a and b means the same pair in
      // either order: (0, 4) and (4, 0) match, (0, 4) and (4, 6) do not. The link was 0 up to
      // here, so this stores 1 as a plain mark, not an index as in merge_identical_geometries.
      if (a_in && b_in) later.record->duplicate_link += 1;
    }
  }
}

// Points COINCIDENT with a circle that is made identical to another follow it: each keeps its offset
// from the centre, scaled by the radius ratio, about the new centre.
static void move_points_on_circle(ZRV2_subdiagram* sub, ZRV2_subdiagram_g_record* circle,
                                  ZRV2_subdiagram_g_record* target) {
  // Has to run before the circle itself is moved, because the old centre and radius are read from
  // it here. Called after the move, the transform would be the identity and the points would stay
  // behind.
  ZRV2_manager_globals* const context = sub->context;
  ZRV2_model_statistics* const counts = sub->counts;
  ZRV2_geometry* const q = geometry_of(circle->g_node);
  ZRV2_geometry* const r = geometry_of(target->g_node);
  if (q == nullptr || r == nullptr) return;
  ZRV2_transform_2d onto;
  onto.set_identity();
  q->transform_onto(r, onto);
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  // When the two circles already agree within the resolutions, their points need no correction.
  if (onto.is_identity(angular, linear)) return;
  ZRV2_vector_2d qc, rc;
  q->circle_center(qc, 1);
  r->circle_center(rc, 1);
  const double qr = q->circle_radius(1), rr = r->circle_radius(1);
  const double size_tolerance = zrv2_size_tolerance(counts != nullptr ? &counts->solve_state : nullptr);
  std::vector<ZRV2_g_node*> done;
  zrv2_walk::for_all_links(circle->g_node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != COINCIDENT) return;
    ZRV2_g_node* const p = d->first_end_node() == circle->g_node ? d->second_end_node() : d->first_end_node();
    if (p == nullptr || p->kind() != kGKindPoint || sub->contains_g_node(p, 0, 1) == 0) return;
    // A point can be tied to the circle by several constraints; moving it once per link would
    // repeat work and could shift it again, so points dealt with are remembered.
    if (std::find(done.begin(), done.end(), p) != done.end()) return;
    done.push_back(p);
    ZRV2_geometry* const pg = p->geometry_object();
    if (pg == nullptr) return;
    ZRV2_vector_2d pos;
    pg->reference_point(pos, 1);
    double ox = pos.x - qc.x, oy = pos.y - qc.y;
    // A radius at or below the size tolerance gives no usable ratio, so the offset is then kept
    // unscaled rather than divided by a value near zero.
    if (qr > size_tolerance) {
      ox *= rr / qr;
      oy *= rr / qr;
    }
    const ZRV2_vector_2d shift{rc.x + ox - pos.x, rc.y + oy - pos.y};
    // Small corrections are left out. For an old circle at (0, 0) with radius 2 and a new one at
    // (10, 0) with radius 4, a point at (2, 0) gets offset (4, 0), lands at (14, 0) and shifts by
    // 12, well over the limit of 2. A shift below half the new radius leaves the point where it
    // is.
    if (std::hypot(shift.x, shift.y) < 0.5 * rr) return;
    ZRV2_transform_2d t;
    t.set_identity();
    t.set_translation(shift);
    // The move goes through the sharing routine, so other primaries holding the point's position
    // column move with it and the shared variable keeps one value.
    sub->move_sharing_geometries(p, t);
  });
}

static bool share_set_through_member(ZRV2_subdiagram* sub, ZRV2_g_node* target, ZRV2_subdiagram_g_record* owner,
                                     ZRV2_subdiagram_g_record* q, ZRV2_g_node* set);

// ---- class sharing ----

void ZRV2_subdiagram::share_class_freedoms() {
  // Secondaries settle among themselves first, then hand their codes to primaries, and last the
  // primaries share with later primaries. The order matters because a freedom is taken over just
  // while it still holds its own code: a primary joined to a secondary in the second step can't be
  // claimed by another primary in the third.
  for (std::size_t j = 0; j < secondary_records.size(); ++j)
    share_among_secondaries(secondary_records[j].get(), static_cast<int>(j) + 1);

  ZRV2_inline_vector<int, kFewRecords> order;
  // The order found by probe_secondary_order is used when it covers the present number of
  // secondaries; with a different count it is ignored and the records are taken by index.
  if (secondary_order.size() == secondary_records.size()) {
    for (const auto& e : secondary_order) order.push_back(e.index);
  } else {
    for (std::size_t j = 0; j < secondary_records.size(); ++j) order.push_back(static_cast<int>(j));
  }
  for (int j : order)
    if (j >= 0 && j < static_cast<int>(secondary_records.size()))
      share_with_primaries(secondary_records[static_cast<std::size_t>(j)].get(), 0, nullptr, nullptr);

  // A record with no later class partner would walk every later record for nothing.
  ZRV2_inline_vector<char, kFewRecords> partner;
  later_class_partners(primary_records, partner);
  // Testing i + 1 avoids subtracting from an unsigned size, which would wrap for an empty list.
  // The last record is left out because it has no later one to share with.
  for (std::size_t i = 0; i + 1 < primary_records.size(); ++i) {
    ZRV2_subdiagram_g_record* const r = primary_records[i].get();
    if (partner[i] != 0 && freedom_count(r->g_node) > 0)
      share_with_primaries(r, static_cast<int>(i) + 1, nullptr, nullptr);
  }
  for (auto& r : primary_records)
    if (r->g_node != nullptr) r->g_node->sort_attached_lists();
}

// Offers the owner's freedoms to the primaries from start onwards and returns how many sharings
// were made. With a non-null deviation it only probes directions: no column or geometry changes,
// and the return value is 0. A set as owner also returns 0, whatever share_set_directions does.
int ZRV2_subdiagram::share_with_primaries(ZRV2_subdiagram_g_record* owner, int start, double* deviation,
                                          int* can_share) {
  ZRV2_g_node* const g = owner != nullptr ? owner->g_node : nullptr;
  if (g == nullptr || !is_public(g)) return 0;
  const bool probe = deviation != nullptr;
  if (is_set_kind(g->kind())) {
    if (!probe) share_set_directions(owner, start);
    return 0;
  }
  ZRV2_geometry* const rg = g->geometry_object();
  const int d = direction_freedom_index(g);
  // With a single primary the test for a tight location cluster is waived, both for point-like
  // identities and for locations.
  const bool one_primary = primary_records.size() == 1;
  int shared = 0;

  for (std::size_t qi = static_cast<std::size_t>(std::max(start, 0)); qi < primary_records.size(); ++qi) {
    ZRV2_subdiagram_g_record* const q = primary_records[qi].get();
    if (q == owner) continue;
    ZRV2_g_node* const qg = q->g_node;
    if (!is_public(qg)) continue;
    const int own = static_cast<int>(qi);
    // A record holding its own code nowhere has given up all its freedoms and is passed over. The
    // single freedoms are tested in the same way further down, so the first owner that takes one
    // keeps it.
    if (std::find(q->columns.begin(), q->columns.end(), own) == q->columns.end()) continue;
    ZRV2_geometry* const geometry = qg->geometry_object();

    // Identity: the whole geometry.
    if (!probe && g->identity_class > 0 && g->identity_class == qg->identity_class && !circle_pair(g, qg) &&
        class_relation_holds(g, qg, 2) && (!g->is_point_like() || one_primary || location_cluster_is_tight(owner))) {
      if (qg->has_direction(0) != 0) make_parallel(qg, g);
      // Points on the circle are moved while the circle still has its old centre and radius; after
      // move_to_identical those values would be gone.
      if (is_circle_kind(qg->kind())) move_points_on_circle(this, q, owner);
      if (geometry != nullptr && rg != nullptr) geometry->move_to_identical(rg);
      geometry_moved = 1;
      const int n = std::min(q->freedom_count, owner->freedom_count);
      // The owner's codes are copied, not the owner's index, so a chain leads straight to its
      // origin. If record 2 took its direction from record 0 and now owns this sharing, the new
      // record gets 0 as well, and all three end up with one code.
      for (int i = 0; i < n; ++i) column(q, i) = column(owner, i);
      q->sources[Source::kIdentitySource] = owner;
      ++shared;
      // The single relations below are skipped, as identity has already handed over the freedoms
      // both records have.
      continue;
    }

    // Direction.
    const int qd = direction_freedom_index(qg);
    if (qg->has_direction(0) != 0 && in_range(q, qd) && column(q, qd) == own && in_range(owner, d)) {
      const int rd = column(owner, d);
      const bool same = g->same_direction_class(qg) != 0;
      const bool opposite = !same && g->opposite_direction_class(qg) != 0;
      // A negative code means that the owner's direction itself comes from a secondary. The class
      // is then taken at its word and class_relation_holds is not asked; for a direction owned by
      // a primary it has to confirm the relation.
      if ((same || opposite) && (rd < 0 || class_relation_holds(g, qg, 3))) {
        if (probe) {
          if (can_share != nullptr) *can_share = 1;
          if (rg != nullptr && geometry != nullptr) {
            const double dev = deviation_from(direction_angle(rg, geometry), opposite);
            // The deviation keeps its sign while the largest magnitude wins: after 0.001, a value
            // of -0.003 replaces it and 0.002 does not. The result is the worst turn this owner
            // would impose.
            if (std::fabs(dev) > std::fabs(*deviation)) *deviation = dev;
          }
        } else {
          // The geometry is turned before its column is handed over, so both values agree when one
          // variable begins to stand for them. A match in the opposite class means a right angle
          // here, not an opposite sense.
          if (same) make_parallel(qg, g);
          else make_perpendicular(qg, g);
          column(q, qd) = rd;
          q->sources[same ? Source::kDirectionSource : Source::kOppositeSource] = owner;
          ++shared;
        }
      }
    }
    // Probing stops here, because the order of the secondaries is judged by direction alone.
    if (probe) continue;

    // Location.
    if (zrv2_has_centre_kind(qg) && in_range(q, 1) && in_range(owner, 1) && column(q, 0) == own &&
        g->same_location_class(qg) != 0 && !circle_pair(g, qg) && class_relation_holds(g, qg, 1) &&
        (one_primary || location_cluster_is_tight(owner))) {
      if (geometry != nullptr && rg != nullptr) geometry->move_reference_point_to(rg);
      geometry_moved = 1;
      column(q, 0) = column(owner, 0);
      column(q, 1) = column(owner, 1);
      q->sources[Source::kLocationSource] = owner;
      ++shared;
    }
    // Radius.
    if (g->kind() == kGKindCircle && qg->kind() == kGKindCircle && in_range(q, 2) && in_range(owner, 2) &&
        column(q, 2) == own && g->same_radius_class(qg) != 0 && class_relation_holds(g, qg, 4)) {
      if (geometry != nullptr && rg != nullptr) geometry->match_radius(rg);
      geometry_moved = 1;
      column(q, 2) = column(owner, 2);
      q->sources[Source::kRadiusSource] = owner;
      ++shared;
    }
    // Major and minor radius.
    if (g->kind() == kGKindEllipse && qg->kind() == kGKindEllipse) {
      if (in_range(q, 3) && in_range(owner, 3) && column(q, 3) == own && g->same_radius_class(qg) != 0 &&
          class_relation_holds(g, qg, 5)) {
        if (geometry != nullptr && rg != nullptr) geometry->match_major_radius(rg);
        column(q, 3) = column(owner, 3);
        q->sources[Source::kRadiusSource] = owner;
        ++shared;
      }
      if (in_range(q, 4) && in_range(owner, 4) && column(q, 4) == own && g->same_minor_radius_class(qg) != 0 &&
          class_relation_holds(g, qg, 6)) {
        if (geometry != nullptr && rg != nullptr) geometry->match_minor_radius(rg);
        column(q, 4) = column(owner, 4);
        q->sources[Source::kMinorRadiusSource] = owner;
        ++shared;
      }
    }
    // A set turned as a whole by one of its members.
    if (is_set_kind(qg->kind()) && g->has_direction(0) != 0 && in_range(q, qd) && column(q, qd) == own &&
        in_range(owner, d)) {
      if (share_set_through_member(this, g, owner, q, qg)) ++shared;
    }
  }
  return shared;
}

// A set q takes the owner's direction through the first member with constraints and a direction in
// the class of `target` (parallel) or the opposite class (perpendicular); the whole set is turned.
static bool share_set_through_member(ZRV2_subdiagram* sub, ZRV2_g_node* target, ZRV2_subdiagram_g_record* owner,
                                     ZRV2_subdiagram_g_record* q, ZRV2_g_node* set) {
  // The rotation is collected first and applied to the set at the end, after the freedom ranges
  // have been checked. Nothing is handed to the set when no member fits or a range test fails.
  ZRV2_g_node* const g = target;
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr || members->head == nullptr) return false;
  ZRV2_transform_2d rotation;
  rotation.set_identity();
  bool found = false;
  bool perpendicular = false;
  for (ZRV2_node* n = members->head; n != nullptr && !found; n = n->next) {
    auto* const m = static_cast<ZRV2_g_node*>(n);
    // Members without end links are passed over, so the direction is taken through a member that a
    // constraint actually holds. The parallel class is tried before the opposite one, and the
    // first member that passes ends the search.
    if (m->end_links != nullptr && m->end_links->head != nullptr && m->has_direction(0) != 0) {
      if (m->same_direction_class(g) != 0 && set->allows_scaling_direction(m) != 0 &&
          sub->class_relation_holds(m, g, 3)) {
        sub->parallel_transform(m, g, &rotation);
        found = true;
      } else if (m->opposite_direction_class(g) != 0 && set->allows_scaling_direction(m) != 0 &&
                 sub->class_relation_holds(m, g, 3)) {
        sub->perpendicular_transform(m, g, &rotation);
        found = perpendicular = true;
      }
    }
    // The member list is circular, so the walk ends when the next node is the head again; waiting
    // for null alone would not stop it.
    if (n->next == members->head) break;
  }
  if (!found) return false;
  const int qd = sub->direction_freedom_index(set);
  const int od = sub->direction_freedom_index(owner->g_node);
  if (!in_range(q, qd) || !in_range(owner, od)) return false;
  column(q, qd) = column(owner, od);
  q->sources[perpendicular ? Source::kOppositeSource : Source::kDirectionSource] = owner;
  set->accumulate_transform(rotation);
  return true;
}

// Works like share_with_primaries but between secondaries: codes and sources are passed on while
// the geometries stay where they are. The relations are checked by class_relation_holds_secondary
// instead.
void ZRV2_subdiagram::share_among_secondaries(ZRV2_subdiagram_g_record* owner, int start) {
  ZRV2_g_node* const g = owner != nullptr ? owner->g_node : nullptr;
  if (!is_public(g)) return;
  if (is_set_kind(g->kind())) {
    share_set_directions_secondary(owner, start);
    return;
  }
  const int d = direction_freedom_index(g);
  for (std::size_t j = static_cast<std::size_t>(std::max(start, 0)); j < secondary_records.size(); ++j) {
    ZRV2_subdiagram_g_record* const q = secondary_records[j].get();
    ZRV2_g_node* const qg = q->g_node;
    if (q == owner || !is_public(qg)) continue;
    // A secondary's own code is the complement of its index, for example -3 for index 2. Comparing
    // with the plain index would confuse it with a primary.
    const int own = ~static_cast<int>(j);
    if (std::find(q->columns.begin(), q->columns.end(), own) == q->columns.end()) continue;
    if (g->identity_class > 0 && g->identity_class == qg->identity_class && class_relation_holds_secondary(g, qg, 2)) {
      const int n = std::min(q->freedom_count, owner->freedom_count);
      for (int i = 0; i < n; ++i) column(q, i) = column(owner, i);
      q->sources[Source::kIdentitySource] = owner;
      continue;
    }
    const int qd = direction_freedom_index(qg);
    if (qg->has_direction(0) != 0 && in_range(q, qd) && column(q, qd) == own && in_range(owner, d)) {
      const bool same = g->same_direction_class(qg) != 0;
      const bool opposite = !same && g->opposite_direction_class(qg) != 0;
      if ((same || opposite) && class_relation_holds_secondary(g, qg, 3)) {
        // Since a secondary isn't turned to fit, the pair is passed to check_fixed_directions with
        // the relation it is supposed to satisfy, before the column is shared.
        check_fixed_directions(g, qg, same ? PARALLEL : PERPENDICULAR);
        column(q, qd) = column(owner, d);
        q->sources[same ? Source::kDirectionSource : Source::kOppositeSource] = owner;
      }
    }
    if (zrv2_has_centre_kind(qg) && in_range(q, 1) && in_range(owner, 1) && column(q, 0) == own &&
        g->same_location_class(qg) != 0 && class_relation_holds_secondary(g, qg, 1)) {
      column(q, 0) = column(owner, 0);
      column(q, 1) = column(owner, 1);
      q->sources[Source::kLocationSource] = owner;
    }
    if (g->kind() == kGKindCircle && qg->kind() == kGKindCircle && in_range(q, 2) && in_range(owner, 2) &&
        column(q, 2) == own && g->same_radius_class(qg) != 0 && class_relation_holds_secondary(g, qg, 4)) {
      column(q, 2) = column(owner, 2);
      q->sources[Source::kRadiusSource] = owner;
    }
    if (g->kind() == kGKindEllipse && qg->kind() == kGKindEllipse) {
      if (in_range(q, 3) && in_range(owner, 3) && column(q, 3) == own && g->same_radius_class(qg) != 0 &&
          class_relation_holds_secondary(g, qg, 5)) {
        column(q, 3) = column(owner, 3);
        q->sources[Source::kRadiusSource] = owner;
      }
      if (in_range(q, 4) && in_range(owner, 4) && column(q, 4) == own && g->same_minor_radius_class(qg) != 0 &&
          class_relation_holds_secondary(g, qg, 6)) {
        column(q, 4) = column(owner, 4);
        q->sources[Source::kMinorRadiusSource] = owner;
      }
    }
    // A secondary set takes the direction through its first constrained member in either class;
    // nothing turns, secondary geometry is not solved.
    if (is_set_kind(qg->kind()) && g->has_direction(0) != 0 && in_range(q, qd) && column(q, qd) == own &&
        in_range(owner, d)) {
      if (ZRV2_node_list* const members = qg->member_list(); members != nullptr && members->head != nullptr) {
        for (ZRV2_node* n = members->head; n != nullptr; n = n->next) {
          auto* const m = static_cast<ZRV2_g_node*>(n);
          if (m->end_links != nullptr && m->end_links->head != nullptr && m->has_direction(0) != 0) {
            const bool same = m->same_direction_class(g) != 0;
            if ((same || m->opposite_direction_class(g) != 0) && class_relation_holds_secondary(m, g, 3)) {
              column(q, qd) = column(owner, d);
              q->sources[same ? Source::kDirectionSource : Source::kOppositeSource] = owner;
              // The set has one direction column, so the first member that fits settles it and the
              // others are not looked at.
              break;
            }
          }
          if (n->next == members->head) break;
        }
      }
    }
  }
}

// Passes the set's one direction code to later secondaries that are in a direction class of any of
// its members. No transform is applied, and class membership alone decides; no relation check is
// made as in share_among_secondaries.
void ZRV2_subdiagram::share_set_directions_secondary(ZRV2_subdiagram_g_record* owner, int start) {
  ZRV2_g_node* const set = owner != nullptr ? owner->g_node : nullptr;
  ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
  if (members == nullptr || members->head == nullptr) return;
  const int d = direction_freedom_index(set);
  if (!in_range(owner, d)) return;
  for (ZRV2_node* n = members->head; n != nullptr; n = n->next) {
    auto* const m = static_cast<ZRV2_g_node*>(n);
    if (m->has_direction(0) != 0) {
      for (std::size_t j = static_cast<std::size_t>(std::max(start, 0)); j < secondary_records.size(); ++j) {
        ZRV2_subdiagram_g_record* const q = secondary_records[j].get();
        ZRV2_g_node* const qg = q->g_node;
        if (q == owner || !is_public(qg)) continue;
        const int qd = direction_freedom_index(qg);
        // Once one member has handed the direction over, the record no longer holds its own code,
        // so later members of the set pass it by.
        if (!in_range(q, qd) || column(q, qd) != ~static_cast<int>(j)) continue;
        const bool same = m->same_direction_class(qg) != 0;
        if (!same && m->opposite_direction_class(qg) == 0) continue;
        column(q, qd) = column(owner, d);
        q->sources[same ? Source::kDirectionSource : Source::kOppositeSource] = owner;
      }
    }
    if (n->next == members->head) break;
  }
}

// The counterpart for primaries: each member with a direction is compared, but the code passed on
// belongs to the set's record, since members have no direction column of their own in it. A
// geometry is turned to the member's direction, not to that of the set.
void ZRV2_subdiagram::share_set_directions(ZRV2_subdiagram_g_record* owner, int start) {
  ZRV2_g_node* const set = owner != nullptr ? owner->g_node : nullptr;
  ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
  if (members == nullptr || members->head == nullptr) return;
  const int d = direction_freedom_index(set);
  if (!in_range(owner, d)) return;
  for (ZRV2_node* n = members->head; n != nullptr; n = n->next) {
    auto* const m = static_cast<ZRV2_g_node*>(n);
    if (m->has_direction(0) != 0) {
      for (std::size_t qi = static_cast<std::size_t>(std::max(start, 0)); qi < primary_records.size(); ++qi) {
        ZRV2_subdiagram_g_record* const q = primary_records[qi].get();
        ZRV2_g_node* const qg = q->g_node;
        if (q == owner || !is_public(qg)) continue;
        const int qd = direction_freedom_index(qg);
        if (!in_range(q, qd) || column(q, qd) != static_cast<int>(qi)) continue;
        // A set facing a set needs a matching member on both sides. The current member serves as
        // the target, and share_set_through_member looks for the other one and turns the whole
        // receiving set.
        if (is_set_kind(qg->kind())) {
          share_set_through_member(this, m, owner, q, qg);
        } else if (qg->has_direction(0) != 0 && !is_dependence_driven(qg)) {
          if (m->same_direction_class(qg) != 0 && class_relation_holds(m, qg, 3)) {
            make_parallel(qg, m);
            column(q, qd) = column(owner, d);
            q->sources[Source::kDirectionSource] = owner;
          } else if (m->opposite_direction_class(qg) != 0 && class_relation_holds(m, qg, 3)) {
            make_perpendicular(qg, m);
            column(q, qd) = column(owner, d);
            q->sources[Source::kOppositeSource] = owner;
          }
        }
      }
    }
    if (n->next == members->head) break;
  }
}

// Files one probe result. A deviation that reaches the angular resolution withdraws can_share, so
// a secondary that would turn primaries noticeably is sorted behind those that fit.
void zrv2_push_secondary_order(std::vector<ZRV2_secondary_order_entry>& order, int index, int can_share,
                               double deviation, const ZRV2_manager_globals* context) {
  ZRV2_secondary_order_entry entry;
  entry.index = index;
  entry.can_share = can_share;
  entry.deviation = deviation;
  const double angular = zrv2_angular_resolution(context);
  if (std::fabs(deviation) >= angular) entry.can_share = 0;
  order.push_back(entry);
}

namespace {

// Records that can share come first, the smaller deviation first (never "equal", so the heap decides
// among equal deviations); then those that cannot, by record index.
int compare_secondary_order(const void* pa, const void* pb) {
  const auto* a = static_cast<const ZRV2_secondary_order_entry*>(pa);
  const auto* b = static_cast<const ZRV2_secondary_order_entry*>(pb);
  // Entries of index 0 with deviation 0.002, index 1 that cannot share, and index 2 with -0.0005
  // sort as 2, 0, 1: sharing ones first, by magnitude without the sign, then the rest by index.
  if ((a->can_share != 0) != (b->can_share != 0)) return a->can_share != 0 ? -1 : 1;
  if (a->can_share != 0) return std::fabs(a->deviation) <= std::fabs(b->deviation) ? -1 : 1;
  return a->index < b->index ? -1 : (a->index > b->index ? 1 : 0);
}

}  // namespace

// With deviations of rounding size throughout, the entries stay in the order they were pushed,
// even where some of them cannot share.
void zrv2_sort_secondary_order(std::vector<ZRV2_secondary_order_entry>& order) {
  // Sorted only when some deviation is more than rounding: otherwise the record order stands.
  const bool needed = std::any_of(order.begin(), order.end(),
                                  [](const auto& e) { return std::fabs(e.deviation) > kRelativeTolerance; });
  if (!needed) return;
  zrv2_heap_sort(order.data(), static_cast<int>(order.size()), static_cast<int>(sizeof(ZRV2_secondary_order_entry)),
                 compare_secondary_order);
}

// Tries each secondary against the primaries without changing them and stores the resulting order
// for share_class_freedoms. It has to run while the primaries still hold their own codes, as a
// direction already shared is not measured any more.
void ZRV2_subdiagram::probe_secondary_order() {
  ZRV2_secondary_sharing_order order;
  order.set_subdiagram(this);
  order.reset();
  for (std::size_t j = 0; j < secondary_records.size(); ++j) {
    double deviation = 0.0;
    int can_share = 0;
    share_with_primaries(secondary_records[j].get(), 0, &deviation, &can_share);
    order.push(static_cast<int>(j), can_share, deviation, context);
  }
  order.sort();
  secondary_order = std::move(order.entries);
}

// A rotation computed for a shared direction: a real turn marks the geometry moved; it is composed
// into the caller's transform.
static void note_rotation(ZRV2_subdiagram* sub, const ZRV2_transform_2d& t, ZRV2_transform_2d* transform) {
  // The moved flag is raised for a turn beyond the resolutions, whereas the composition is done
  // for small turns too. A null transform is allowed and leaves just the flag.
  const double linear = zrv2_linear_resolution(sub->context);
  const double angular = zrv2_angular_resolution(sub->context);
  if (!t.is_identity(angular, linear)) sub->geometry_moved = 1;
  if (transform != nullptr) t.compose_into(*transform, angular, kRelativeTolerance);
}

namespace {

// One geometry stands for the other on a path: the node itself, or the split original of either.
bool same_geometry_step(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && (a == b || a->get_split_original() == b || b->get_split_original() == a);
}

}  // namespace

// The sense in which the moved geometry's direction must follow the target's, read from the
// alignments of the automatic parallels that join the two (the flagged path of the subdiagram): 1
// when they run the same way, 2 when they run opposite ways, 0 when the two are not oriented
// (no path, a path through a dependent geometry, or a parallel whose alignment is still undecided).
// An alignment code is odd for directions that run the same way and even for opposite ones, so an
// even count of even codes keeps the sense.
static int oriented_direction_sense(ZRV2_subdiagram* sub, ZRV2_g_node* moved, ZRV2_g_node* target) {
  if (sub == nullptr || sub->context == nullptr || moved == nullptr || target == nullptr || moved == target) return 0;
  // The search marks visited nodes with a flag taken from the context's pool, which is why a
  // missing context is answered with 0 above.
  ZRV2_auto_reset_flag mark(&sub->context->flag_pool);
  ZRV2_stack<ZRV2_node> path;
  if (!zrv2_flagged_path_search(sub, target, moved, mark, path) || path.count() == 0) return 0;
  // The search pushes its links on the way back: the top of the stack (entry 0) leaves the target.
  ZRV2_g_node* at = target;
  int reversals = 0;
  for (std::size_t i = 0; i < path.count(); ++i) {
    auto* const link = static_cast<ZRV2_h_node*>(path.at(i));
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    // The path is checked step by step: each link must start at the geometry reached so far. A gap
    // gives 0, and the caller then falls back to a turn without orientation.
    if (d == nullptr || !same_geometry_step(link->owner_node(), at)) return 0;
    const int alignment = zrv2_d_node_sense(d, 2);
    // One undecided alignment spoils the whole path, since the sense beyond it is unknown.
    if (alignment <= 0) return 0;
    if (alignment % 2 == 0) ++reversals;
    at = zrv2_walk::far_node(link);
  }
  if (!same_geometry_step(at, moved)) return 0;
  // Two reversals cancel out: alignments 1, 2, 4 contain two even codes and give 1, while 1, 2
  // contain one and give 2.
  return reversals % 2 == 0 ? 1 : 2;
}

// ---- rotations and moves ----

void ZRV2_subdiagram::parallel_transform(ZRV2_g_node* moved, ZRV2_g_node* target, ZRV2_transform_2d* transform) {
  ZRV2_geometry* const a = geometry_of(moved);
  ZRV2_geometry* const b = geometry_of(target);
  // Without geometry on either side the caller's transform is left as it was, which is the
  // identity in make_parallel.
  if (a == nullptr || b == nullptr) return;
  ZRV2_transform_2d t;
  t.set_identity();
  const int sense = oriented_direction_sense(this, moved, target);
  // A known sense fixes which way the direction must point, so the result may be a half turn where
  // a plain parallel would count as satisfied already.
  if (sense != 0) a->rotate_to_direction_of(b, sense, t);
  else a->rotate_parallel_to(b, t);
  note_rotation(this, t, transform);
}

void ZRV2_subdiagram::perpendicular_transform(ZRV2_g_node* moved, ZRV2_g_node* target, ZRV2_transform_2d* transform) {
  ZRV2_geometry* const a = geometry_of(moved);
  ZRV2_geometry* const b = geometry_of(target);
  if (a == nullptr || b == nullptr) return;
  ZRV2_transform_2d t;
  t.set_identity();
  // The oriented paths join parallels only: they never say on which side a perpendicular lies, so a
  // perpendicular turns the nearer way.
  a->rotate_perpendicular_to(b, t);
  note_rotation(this, t, transform);
}

void ZRV2_subdiagram::make_parallel(ZRV2_g_node* moved, ZRV2_g_node* target) {
  ZRV2_transform_2d t;
  t.set_identity();
  parallel_transform(moved, target, &t);
  // The transform starts as the identity and stays so if parallel_transform finds nothing to do,
  // so applying it is then without effect.
  if (ZRV2_geometry* const a = geometry_of(moved)) a->apply_transform(t, 0);
}

void ZRV2_subdiagram::make_perpendicular(ZRV2_g_node* moved, ZRV2_g_node* target) {
  ZRV2_transform_2d t;
  t.set_identity();
  perpendicular_transform(moved, target, &t);
  if (ZRV2_geometry* const a = geometry_of(moved)) a->apply_transform(t, 0);
}

// Carries a move of one geometry over to the primaries that share its columns, including the
// record of g itself if it is a primary, which matches its own columns. Each takes just the parts
// of the transform whose columns it shares, so the shared variables stay consistent with the
// geometries.
void ZRV2_subdiagram::move_sharing_geometries(ZRV2_g_node* g, const ZRV2_transform_2d& transform) {
  ZRV2_subdiagram_g_record* const source = record_of(g);
  if (source == nullptr) return;
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  for (auto& p : primary_records) {
    ZRV2_g_node* const pg = p->g_node;
    if (!is_public(pg)) continue;
    ZRV2_geometry* const geometry = pg->geometry_object();
    if (geometry == nullptr) continue;
    ZRV2_transform_2d t;
    t.set_identity();
    const int direction = direction_freedom_index(pg);
    const int size_index = size_freedom_index(pg);
    // The loop runs downwards so that translation, at index 0, is composed last. The rotation uses
    // the reference point of the geometry as it stands before the move; with the translation
    // composed first, that point would no longer be the right pivot.
    for (int i = p->freedom_count - 1; i >= 0; --i) {
      if (i >= source->freedom_count) continue;
      // Columns are compared at the same index, and a fixed freedom is left alone. A circle with
      // columns 4, 4, 7 follows a circle with 4, 4, 4 in position, but its radius column differs,
      // so it takes no radius change.
      if (column(p.get(), i) != column(source, i) || p->is_fixed(i) != 0) continue;
      // The two coordinates are shared as a pair in the location passes, so index 0 brings the
      // whole translation and index 1 adds none of its own.
      if (i == 0) {
        ZRV2_vector_2d v;
        transform.translation(v);
        t.translate(v);
      } else if (i == direction) {
        ZRV2_vector_2d origin;
        pg->geometry_object()->reference_point(origin, 1);
        const double angle = transform.rotation_angle(angular);
        t.rotate_about(origin, std::sin(angle), std::cos(angle), linear, angular, kRelativeTolerance);
      } else if (i == size_index) {
        t.add_radius_change(transform.rc1, linear);
      } else if (i == 4 && pg->kind() == kGKindEllipse) {
        t.add_radius2_change(transform.rc2, linear);
      }
    }
    if (!t.is_identity(angular, linear)) {
      geometry->apply_transform(t, 0);
      geometry_moved = 1;
    }
  }
}

// ---- symmetric partners and interpolation lines ----

void ZRV2_subdiagram::place_symmetric_partners() {
  // Secondaries may place a partner at any primary position, while a primary acts on later ones
  // alone. This way the earlier record of a symmetric pair stays put and the later one is moved to
  // it.
  for (auto& s : secondary_records)
    if (is_public(s->g_node)) place_symmetric_partner(s.get(), 0);
  for (std::size_t i = 0; i + 1 < primary_records.size(); ++i)
    if (is_public(primary_records[i]->g_node))
      place_symmetric_partner(primary_records[i].get(), static_cast<int>(i) + 1);
}

// Moves the mirror partners of one record to the positions its symmetry constraints ask for. A
// return inside the walk ends the work for that link; the remaining links are still visited.
void ZRV2_subdiagram::place_symmetric_partner(ZRV2_subdiagram_g_record* record, int start) {
  ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
  if (g == nullptr) return;
  // Points are mirrored during analysis and otherwise left alone.
  if (g->kind() == kGKindPoint && in_analysis() == 0) return;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (!link->is_active()) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != SYMMETRY || linked_c_record(d) == nullptr) return;
    ZRV2_g_node* const star_node = d->get_star_node();
    auto* const star = star_node != nullptr ? static_cast<ZRV2_star_node*>(star_node->as_star_node()) : nullptr;
    ZRV2_g_node* const partner = star != nullptr ? star->other_end(g) : nullptr;
    if (partner == nullptr || partner->containing_set(0) != nullptr) return;
    ZRV2_subdiagram_g_record* const pr = linked_record(partner);
    // Only codes above start pass: the primary at index 2 calls with start 3, so the partner needs
    // code 4 or more. A partner in the opposite direction class is left to that relation.
    if (pr == nullptr || pr->own_code < start + 1 || g->opposite_direction_class(partner) != 0) return;
    // One fixed freedom other than a size freedom is enough to leave the partner in place, since
    // mirroring it would disturb a value already settled.
    for (int i = 0; i < pr->freedom_count; ++i)
      if (fixed_by_owner(pr, i) && !is_size_freedom(pr, i)) return;
    ZRV2_geometry* const pg = partner->geometry_object();
    ZRV2_geometry* const axis = geometry_of(star->third_end());
    if (pg == nullptr || axis == nullptr) return;
    ZRV2_geometry* const rg = g->geometry_object();
    ZRV2_dimension_data* const data = d->dimension_data();
    const int half_space = data != nullptr ? data->alignment_attribute(2) : 0;
    // The turn is applied before the position is worked out, so the second transform is computed
    // from the geometry as already turned. Both go through move_sharing_geometries to bring the
    // geometries sharing its columns along.
    if (partner->has_direction(0) != 0 && d->star_in_state_2_or_3() != 0) {
      ZRV2_transform_2d t;
      t.set_identity();
      pg->rotate_symmetric_to(rg, axis, half_space, t);
      move_sharing_geometries(partner, t);
    }
    if (d->star_in_state_1_or_3() != 0) {
      ZRV2_transform_2d t;
      t.set_identity();
      pg->move_to_mirror_position_of(rg, axis, t);
      move_sharing_geometries(partner, t);
    }
  });
}

void ZRV2_subdiagram::align_interpolation_lines() {
  // Most of the work below is a search over pairs of primaries, so a model without splines leaves
  // at once.
  if (counts == nullptr || counts->splines == 0) return;
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->kind() != kGKindSpline) continue;
    for (int i = 0, n = g->interp_condition_count(); i < n; ++i) {
      ZRV2_ic_node* const ic = g->interp_condition_2(i);
      if (ic == nullptr || ic->type() != 1 || ic->is_degenerate_deriv2() != 0) continue;
      // The condition's vector is refreshed before its line is used as the reference for the
      // others.
      ic->refresh_vector(1);
      ZRV2_g_node* const line = ic->g_node();
      if (line == nullptr || line->kind() != kGKindLine) continue;
      ZRV2_subdiagram_g_record* const lr = linked_record(line);
      // The line needs a positive own code and its second freedom, since columns[1] is read just
      // below.
      if (lr == nullptr || lr->own_code <= 0 || lr->freedom_count < 2) continue;
      for (auto& o : primary_records) {
        if (o.get() == lr || o->g_node == nullptr || o->g_node->kind() != kGKindLine || o->freedom_count < 2) continue;
        // For a line, column 1 is the direction. Lines with an equal code there are solved with
        // one variable, so their geometry has to agree with the spline's line before that variable
        // gets its start value.
        if (o->columns[1] != lr->columns[1]) continue;
        if (ZRV2_geometry* const og = o->g_node->geometry_object())
          og->align_direction_with(line->geometry_object(), 0);
      }
    }
  }
}

// ---- rows a direction sharing makes unnecessary ----

int ZRV2_subdiagram::needs_direction_row(ZRV2_d_node* d, int check_tolerance) {
  // Answers 1 when the constraint needs an equation row and 0 when shared columns already hold it.
  // The tests run in order of precedence, and anything that is not a parallel or perpendicular
  // keeps its row.
  if (d == nullptr || (d->kind != PARALLEL && d->kind != PERPENDICULAR)) return 1;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  ZRV2_g_node* const oa = record_owner_node(a);
  ZRV2_g_node* const ob = record_owner_node(b);
  // A member whose direction the uniformly scaled set doesn't allow cannot rely on the set's
  // direction column, so this is decided before the test for a common record.
  if (oa != nullptr && oa->kind() == kGKindUniScalableSet && oa->allows_scaling_direction(a) == 0) return 1;
  if (ob != nullptr && ob->kind() == kGKindUniScalableSet && ob->allows_scaling_direction(b) == 0) return 1;
  if (oa != nullptr && ob != nullptr && direction_freedom_index(oa) >= 0 && direction_freedom_index(ob) >= 0 &&
      record_of(oa) == record_of(ob)) {
    ZRV2_idimension_system* const system = seed != nullptr ? seed->dimension_system() : nullptr;
    const bool check_on = system != nullptr && system->check_switch != 0;
    // Both ends turn with one record here, so a row could change nothing between them. With
    // check_tolerance 1 and the system's check switch off, the actual geometry is still measured,
    // and a row is asked for when the relation does not hold within the angular resolution.
    if (check_tolerance != 1 || check_on) return 0;
    ZRV2_geometry* const ga = geometry_of(a);
    ZRV2_geometry* const gb = geometry_of(b);
    if (ga == nullptr || gb == nullptr) return 0;
    const double angular = zrv2_angular_resolution(context);
    if (d->kind == PARALLEL) return ga->is_parallel_to(gb, angular) ? 0 : 1;
    return ga->is_perpendicular_to(gb, angular) ? 0 : 1;
  }
  ZRV2_idimension_system* const owner_system = seed != nullptr ? seed->dimension_system() : nullptr;
  const bool set_check = owner_system != nullptr && owner_system->set_check != 0;
  // The set_check switch keeps rows for constraints reaching a set, even where the columns agree.
  // It doesn't affect two ends in one record, which were answered above.
  if (set_check && ((oa != nullptr && is_set_kind(oa->kind())) || (ob != nullptr && is_set_kind(ob->kind())))) return 1;
  if ((oa != nullptr && is_dependence_driven(oa)) || (ob != nullptr && is_dependence_driven(ob))) return 1;
  // The relation is left to the shared direction column; when the sharing passes did not join the
  // two directions (the ends are in no common direction class, or no chain of constraints carries
  // it) and one of them is still a variable, only a row holds the constraint.
  return directions_left_apart(oa, ob) ? 1 : 0;
}

// True when the two records have directions with different codes and at least one can still
// change. A missing record, a common record or a kind without a direction gives false, so no row
// is asked for on that account.
bool ZRV2_subdiagram::directions_left_apart(ZRV2_g_node* oa, ZRV2_g_node* ob) {
  ZRV2_subdiagram_g_record* const ra = record_of(oa);
  ZRV2_subdiagram_g_record* const rb = record_of(ob);
  if (ra == nullptr || rb == nullptr || ra == rb) return false;
  const int ia = direction_freedom_index(ra->g_node);
  const int ib = direction_freedom_index(rb->g_node);
  if (ia < 0 || ib < 0 || ia >= ra->freedom_count || ib >= rb->freedom_count) return false;
  const auto index_a = static_cast<std::size_t>(ia);
  const auto index_b = static_cast<std::size_t>(ib);
  if (index_a >= ra->columns.size() || index_b >= rb->columns.size()) return false;
  if (ra->columns[index_a] == rb->columns[index_b]) return false;
  auto variable = [](ZRV2_subdiagram_g_record* r, std::size_t i) {
    // A negative code belongs to a secondary and counts as given; a nonzero state also rules the
    // freedom out, and a missing state counts as zero. Codes 3 and -2 with zero states give true,
    // codes -1 and -2 give false.
    return r->columns[i] >= 0 && (i >= r->states.size() || r->states[i] == 0);
  };
  return variable(ra, index_a) || variable(rb, index_b);
}

// Compares the direction columns of two lines. Constraints that do not join two lines answer 1,
// the same as a shared column, whereas two lines of which one lacks a record or a second freedom
// answer 0.
int ZRV2_subdiagram::same_direction_column(ZRV2_d_node* d) {
  if (d == nullptr) return 1;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || a->kind() != kGKindLine || b->kind() != kGKindLine) return 1;
  ZRV2_subdiagram_g_record* const ra = record_of(a);
  ZRV2_subdiagram_g_record* const rb = record_of(b);
  if (ra == nullptr || rb == nullptr || ra->freedom_count < 2 || rb->freedom_count < 2) return 0;
  return ra->columns[1] == rb->columns[1] ? 1 : 0;
}
