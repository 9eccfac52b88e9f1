#pragma once
// Freedom records of split markers: a split copy (the instance) that a marker carries onto the
// geometry it was split from (its source) must end with the source's motion freedoms. The record
// borrows the independent freedoms behind both (its freedom array) and the constraint values behind
// them (its support array); its rows equate each motion freedom of an active instance with the same
// freedom of its source. Stored in the marker node's slot and deleted by the processor.

#include <cstdint>

#include "debug/foa_data.h"

class ZRV2_split_marker_g_node;
class ZRV2_one_point_marker;
class ZRV2_two_point_marker;

class ZRV2_foa_split_marker_data : public ZRV2_foa_g_data {
 public:
  ZRV2_foa_split_marker_data(ZRV2_split_marker_g_node* marker, ZRV2_foa_processor* processor);
  // Frees the borrowed freedom and support arrays without erasing their entries.
  ~ZRV2_foa_split_marker_data() override;

  // The instance and source rows repeat each other (a rigid piece has three motions, two points
  // give four rows): always reduced.
  bool needs_row_reduction(int /*rows*/, int /*columns*/) override { return true; }
  // The bases behind the motion freedoms of every active instance and its source; without any,
  // whether instances and sources already agree (false: they do not).
  // Makes no constraint data of its own: the rows come from the freedoms of the instances and their
  // sources, never from a constraint list.
  bool create_freedoms() override;
  void create_r_node_data() override {}
  // The collected constraint values become local supports; one row per matched motion freedom.
  int count_rows() override;
  // Row k: instance freedom k less source freedom k, through their bases (G) and the constraint
  // values (F, with the sign of G x = F s).
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;

  // 1 for a one-point marker, 2 for a two-point marker: the number of instances.
  virtual int marker_kind() = 0;
  // Instance i (a split copy, or an uncut end) and whether the marker carries it.
  virtual ZRV2_g_node* instance(int i) = 0;
  virtual bool instance_active(int i) = 0;
  // Whether the group that reaches the marker also owns a numerically solved end: always false for
  // a one-point marker.
  virtual bool collect_group_freedoms() { return false; }

  // The marker was made for translation only: rotation freedoms are neither counted nor matched.
  bool translation_only() const;
  // The geometry the instance was split from; the instance itself when it is no split copy.
  static ZRV2_g_node* source_of(ZRV2_g_node* instance);
  // Motion freedoms of a node's record (translations only when asked); 0 without a record.
  static int motion_freedoms(ZRV2_g_node* node, int translation_only);

  ZRV2_split_marker_g_node* marker;  // not owned; the record's node as well
  std::int32_t translation_rows = 0;
  std::int32_t rotation_rows = 0;

 private:
  // Instance and source records agree freedom by freedom (no independent freedom left).
  bool instances_agree();
};

class ZRV2_foa_one_point_marker_data : public ZRV2_foa_split_marker_data {
 public:
  ZRV2_foa_one_point_marker_data(ZRV2_one_point_marker* marker, ZRV2_foa_processor* processor);
  int marker_kind() override { return 1; }
  ZRV2_g_node* instance(int i) override;
  bool instance_active(int i) override { return i == 0; }
  ZRV2_one_point_marker* one_point;  // not owned
};

class ZRV2_foa_two_point_marker_data : public ZRV2_foa_split_marker_data {
 public:
  ZRV2_foa_two_point_marker_data(ZRV2_two_point_marker* marker, ZRV2_foa_processor* processor);
  int marker_kind() override { return 2; }
  ZRV2_g_node* instance(int i) override;
  // An end is carried only where it was split; an uncut end (the reference line of a fixed-point
  // cut) stays where the outside put it.
  bool instance_active(int i) override;
  // Through the renormalise pair: false when either constraint is between rigid geometry or both
  // are renormalising; otherwise whether the far pair's end (first, else second) lies in a
  // numerically solved group.
  bool collect_group_freedoms() override;
  ZRV2_two_point_marker* two_point;  // not owned
};

// Makes, stores (in the marker's slot) and analyses the record of a one- or two-point split marker;
// the record. Any other split marker kind pushes failure code 4 and gets no record.
void* zrv2_foa_make_split_marker_record(ZRV2_g_node* marker, ZRV2_foa_processor* processor);
