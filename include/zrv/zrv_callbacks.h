/*
 * Gives a solver its only typed view of the application: one function-pointer type per callback,
 * then a struct that holds one pointer of each type. Data flows both ways. One set of callbacks is
 * asked for geometry, dimension values, curve evaluations and equation terms, and another set
 * hands back positions, parameters, statuses and proposed constraints. Typedefs and struct members
 * run in the same order and share their names, so a typedef and its slot must be changed together.
 * In C++ a size check at the end ties the struct to the slot count.
 */
#pragma once
// The application callback table: 112 function pointers in a fixed slot order. The order is the binary
// interface between the solver and the application; slot numbers, not names, identify the functions.
// An empty slot is a null pointer. Usable from C and C++.
//
// Notation: application pointers (g, d, e, v, p, t) are the opaque pointers the application gave when
// it added an object; node handles (ZRV2_g_node*) are the pointers that adding a geometry returned.
// Points and directions are two doubles; matrices are nine doubles, a 3 x 3 homogeneous matrix stored
// row by row. Enumerations travel as int. "out" arguments point into the solver's storage.

#ifdef __cplusplus
struct ZRV_dimension_system;
// Only the names are introduced here, so the classes stay incomplete: a callback can store,
// compare and pass on these pointers, but cannot look inside them through this header.
class ZRV2_g_node;
class ZRV2_task_list;
extern "C" {
#else
// C has no class keyword, so the same names are made struct typedefs, which lets the signatures
// below read the same in both languages. The C linkage opened for C++ above covers the function
// types too, so a C application and a C++ one supply the same kind of function.
typedef struct ZRV_dimension_system ZRV_dimension_system;
typedef struct ZRV2_g_node ZRV2_g_node;
typedef struct ZRV2_task_list ZRV2_task_list;
#endif

// The sum of the group sizes in the headings below: 18 + 19 + 15 + 28 + 14 + 12 + 6 = 112. A new
// slot changes this number, the heading ranges, the slot numbers beside the members and the text
// of the size check.
#define ZRV_FRUSTUM_SLOT_COUNT 112

/* Geometry data (slots 0-17). */
typedef int (*ZRV_g_identify_f)(void* g);
// The output comes first and the geometry second. The point, direction and centre callbacks of
// this group all have this same type, so the compiler does not notice when two of them are
// exchanged.
typedef void (*ZRV_point_point_f)(double* point, void* g);
typedef void (*ZRV_line_point_f)(double* point, void* g);
typedef void (*ZRV_line_direction_f)(double* direction, void* g);
typedef void (*ZRV_circle_center_f)(double* point, void* g);
// The radius is the return value itself, so there is no separate result with which to answer that
// no radius is available. The ellipse radii work the same way.
typedef double (*ZRV_circle_radius_f)(void* g);
typedef void (*ZRV_ellipse_center_f)(double* point, void* g);
typedef void (*ZRV_ellipse_direction_f)(double* direction, void* g);
typedef double (*ZRV_ellipse_major_radius_f)(void* g);
typedef double (*ZRV_ellipse_minor_radius_f)(void* g);
typedef int (*ZRV_circle_allow_zero_radius_f)(void* g);
typedef int (*ZRV_circle_allow_inversion_f)(void* g);
// Here the value leaves through the pointer and the int is a second, separate result; a caller has
// to look at the int as well as the weight.
typedef int (*ZRV_g_transform_bias_f)(void* g, double* weight);
typedef int (*ZRV_v_transform_bias_f)(void* v, double* weight);
// The answer is a node handle, not an application pointer, so the application must have kept the
// handle it received when it added the centre geometry.
typedef int (*ZRV_scaling_centre_f)(void* g, ZRV2_g_node** centre);
typedef int (*ZRV_scale_direction_f)(void* g, double* direction);
// The matrix is an output, nine doubles stored by rows: the element in row r and column c, both
// counted from 0, is matrix[3 * r + c], so row 1, column 2 is matrix[5].
typedef int (*ZRV_relative_transform_transform_f)(double* matrix, void* g);
// The matrix is not const, so this one reads the transform from the application, while the update
// with the similar name in slot 48 takes a const matrix and hands it over. The argument order
// differs as well: the matrix is last here and first in the callback before it.
typedef void (*ZRV_copy_transform_f)(void* copy, void* original, double* matrix);

/* Dimension data (slots 18-36). */
typedef int (*ZRV_dimension_type_f)(void* d);
typedef double (*ZRV_dimension_value_f)(void* d);
// The geometry is passed along with the dimension because each geometry of a dimension can have
// its own help point. The const pointer in the matching update marks the opposite direction of
// travel, from solver to application.
typedef int (*ZRV_dimension_point_f)(double* point, void* d, void* g);
typedef void (*ZRV_dimension_point_update_f)(const double* point, void* d, void* g);
// An equal-distance dimension compares two pairs of geometries, so g alone does not name the
// point: it belongs to g within the pair g, g2. Exchanging the last two arguments asks for the
// point on the other geometry.
typedef int (*ZRV_equal_distance_dimension_point_f)(double* point, void* d, void* g, void* g2);
typedef void (*ZRV_equal_distance_dimension_point_update_f)(const double* point, void* d, void* g, void* g2);
// There are two outputs of different kinds: two doubles for a direction, and a node handle for a
// line. The line must be given as the handle, not as the application's own pointer.
typedef int (*ZRV_directed_distance_f)(void* d, double* direction, ZRV2_g_node** line);
typedef int (*ZRV_dd_alignment_f)(void* d);
typedef int (*ZRV_pattern_multiplier_f)(void* d, void* g1, void* g2);
// Two multipliers cannot share one return value, so they leave through pointers, unlike the single
// multiplier of the callback above, which is returned directly.
typedef void (*ZRV_pattern_2d_multipliers_f)(void* d, void* g1, void* g2, int* first, int* second);
// The int argument carries a proposal in and the return value carries the answer out, so an
// implementation without an opinion of its own has a value at hand to return.
typedef int (*ZRV_resolve_zero_diamond_f)(void* g1, void* g2, void* g3, void* g4, int proposal);
typedef int (*ZRV_equal_derivative_alignment_f)(void* d);
typedef int (*ZRV_tangent_alignment_f)(void* d);
typedef int (*ZRV_dimension_alignment_f)(void* d);
typedef int (*ZRV_dimension_rigid_f)(void* d);
// Both sides are reported in one call, side1 for g1 and side2 for g2. The order of the geometries
// therefore decides which pointer belongs to which.
typedef void (*ZRV_dimension_half_space_f)(void* d, void* g1, void* g2, int* side1, int* side2);
typedef void (*ZRV_equal_distance_half_space_f)(void* d, void* g1, void* g2, int* side1, int* side2);
// The start value goes through a pointer beside an int result, while the new value below is passed
// as a plain double. In both, the angle comes before the dimension.
typedef int (*ZRV_winding_angle_start_value_f)(double* angle, void* d);
typedef void (*ZRV_winding_angle_new_value_f)(double angle, void* d);

/* Output of solved positions and statuses (slots 37-51). */
typedef void (*ZRV_transform_f)(const double* matrix, void* g);
// Only the factor and the geometry are passed. The centre and the direction of scaling are no
// arguments here; they have enquiries of their own in slots 14 and 15.
typedef void (*ZRV_scale_transform_f)(double scale, void* g);
typedef void (*ZRV_set_radius_f)(double radius, void* g);
typedef void (*ZRV_set_major_radius_f)(double radius, void* g);
typedef void (*ZRV_set_minor_radius_f)(double radius, void* g);
// The old status comes before the new one. Both are plain ints, so reading them in the wrong order
// compiles and turns each change around.
typedef void (*ZRV_g_status_f)(int old_status, int new_status, void* g);
typedef void (*ZRV_new_underdefined_status_f)(int old_flags, int new_flags, void* g);
typedef void (*ZRV_d_status_f)(int old_status, int new_status, void* d);
typedef void (*ZRV_circle_inverted_f)(void* g);
// The geometry comes first and the value second, the reverse of the radius callbacks above, which
// take the value first.
typedef void (*ZRV_pattern_value_update_f)(void* g, double value);
typedef void (*ZRV_pattern_2d_value_update_f)(void* g, double first, double second);
typedef void (*ZRV_update_copy_transform_f)(void* copy, void* original, const double* matrix);
// Unlike the status changes above, this reports one status without the previous one, so an
// application that needs the difference must remember the last value itself.
typedef void (*ZRV_d_satisfied_status_f)(int status, void* d);
typedef void (*ZRV_r_satisfied_status_f)(int status, void* d);
typedef void (*ZRV_e_satisfied_status_f)(int status, void* e);

/* Parametric curves, help parameters, splines, conics, offsets (slots 52-79). */
typedef int (*ZRV_parametric_limits_f)(double* maximum, double* minimum, void* g);
typedef double (*ZRV_parametric_period_f)(void* g);
typedef void (*ZRV_parametric_direction_f)(double* direction, void* g);
// One call fills three outputs for the parameter u, which arrives by value as the last argument.
typedef void (*ZRV_parametric_evaluator_f)(double* point, double* first, double* second, void* g, double u);
typedef int (*ZRV_parametric_n_discons_f)(void* g);
// Here u is a pointer and comes first, so the parameter of the discontinuity is an output, while
// in the evaluator it is an input. The index and the side at the end select the record.
typedef void (*ZRV_parametric_discon_data_f)(double* u, double* point, double* first, double* second, void* g,
                                             int index, int side);
typedef int (*ZRV_p_node_discon_side_f)(void* p);
typedef int (*ZRV_parametric_extension_data_f)(int* type, int* start_type, int* end_type, void* g, int end);
typedef void (*ZRV_parametric_extension_parameters_f)(double* first, double* second, void* g, int end);
// Takes the arguments of the ordinary evaluator plus the end, which tells the two extensions of a
// curve apart.
typedef void (*ZRV_parametric_extension_evaluator_f)(double* point, double* first, double* second, void* g, double u,
                                                     int end);
typedef void (*ZRV_parametric_regenerate_f)(void* g);
typedef int (*ZRV_parametric_undo_regenerate_f)(void* g);
typedef double (*ZRV_dimension_parameter_f)(void* d, void* g);
// Fills an array of two doubles and names no geometry, so the position in the array is all that
// tells the two parameters apart. The matching update passes the same array back as const.
typedef void (*ZRV_dimension_parameters_f)(void* d, double* two);
typedef int (*ZRV_equal_distance_dimension_parameter_f)(void* d, void* g, void* g2, double* parameter);
// The new parameter comes first in this update, while the update of two parameters below starts
// with the dimension.
typedef void (*ZRV_dimension_parameter_update_f)(double parameter, void* d, void* g);
typedef void (*ZRV_dimension_parameters_update_f)(void* d, const double* two);
typedef void (*ZRV_equal_distance_dimension_parameter_update_f)(double parameter, void* d, void* g, void* g2);
typedef int (*ZRV_ellipse_dimension_parameter_f)(void* d, void* g, double* parameter);
typedef void (*ZRV_p_status_f)(int old_status, int new_status, void* p);
// Only the geometry and a mask are passed, no shape data. The conic update has the same type, so
// the two can be exchanged unnoticed.
typedef void (*ZRV_spline_update_f)(void* g, int mask);
typedef void (*ZRV_spline_changed_f)(void* g);
typedef void (*ZRV_spline_status_f)(void* g);
typedef void (*ZRV_conic_update_f)(void* g, int mask);
typedef void (*ZRV_conic_changed_f)(void* g);
typedef int (*ZRV_offset_orientation_f)(void* offset, void* base);
typedef double (*ZRV_offset_distance_f)(void* offset, void* base);
// Delivers together what the two enquiries above ask for separately, the side as an int and the
// distance as a double, and adds flags.
typedef void (*ZRV_update_offset_data_f)(void* offset, void* base, int side, double distance, int flags);

/* Variables and equations (slots 80-93). */
typedef double (*ZRV_variable_start_value_f)(void* v);
typedef int (*ZRV_variable_dist_start_sign_f)(void* v);
typedef int (*ZRV_variable_angle_value_f)(void* v, double* angle);
typedef void (*ZRV_variable_new_value_f)(double value, void* v);
typedef int (*ZRV_equation_type_f)(void* e);
typedef double (*ZRV_equation_constant_value_f)(void* e);
// The coefficient is returned directly, whereas the derivative callbacks below write it through a
// pointer and return an int besides.
typedef double (*ZRV_equation_coefficient_value_f)(void* e, void* v, void* t);
typedef int (*ZRV_equation_residual_f)(void* e, double* residual);
typedef int (*ZRV_equation_derivative_value_f)(void* e, void* v, void* t, double* derivative);
// Has the same type as the derivative callback above, since every application pointer is a void
// pointer. Only the slot tells whether the second argument is a p or a v.
typedef int (*ZRV_equation_p_node_derivative_value_f)(void* e, void* p, void* t, double* derivative);
// The output comes before the equation here, but after it in the residual and derivative
// callbacks. In C a void pointer converts silently to a double pointer, so an exchanged pair of
// arguments may not even draw an error.
typedef int (*ZRV_inequality_minimum_f)(double* minimum, void* e);
typedef int (*ZRV_inequality_maximum_f)(double* maximum, void* e);
typedef void (*ZRV_v_status_f)(int old_status, int new_status, void* v);
typedef void (*ZRV_e_status_f)(int old_status, int new_status, void* e);

/* Automatic dimensioning, constraining and deduction (slots 94-105). */
typedef double (*ZRV_autodim_weight_f)(int type, double value, void* g1, void* g2, const double* hp1, const double* hp2,
                                       double hpar1, double hpar2);
// The weight callbacks for dimensions see application pointers only, and the line is one of them.
// The directed proposal below passes the line twice, as node handle and as application pointer.
typedef double (*ZRV_autodim_dir_weight_f)(int kind, double value, void* g1, void* g2, const double* direction,
                                           void* line, const double* hp1, const double* hp2, double hpar1,
                                           double hpar2);
// Capital G arguments are node handles and lower-case g arguments are the application pointers of
// the same geometries, so an application can use whichever key it keeps its data under.
typedef void (*ZRV_automatic_dimension_f)(int type, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                          const double* hp1, const double* hp2, double hpar1, double hpar2);
typedef void (*ZRV_automatic_dir_dimension_f)(int kind, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1,
                                              void* g2, const double* direction, ZRV2_g_node* G_line, void* g_line,
                                              const double* hp1, const double* hp2, double hpar1, double hpar2);
typedef double (*ZRV_autocon_weight_f)(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                       const double* hp1, const double* hp2, double hpar1, double hpar2);
typedef double (*ZRV_autocon_weight3_f)(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2,
                                        void* g3);
// One count covers both arrays: entry i of nodes and entry i of geometries describe the same
// geometry.
typedef void (*ZRV_automatic_class_f)(int type, int n, ZRV2_g_node** nodes, void** geometries);
typedef void (*ZRV_automatic_constraint_f)(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                           const double* hp1, const double* hp2, double hpar1, double hpar2);
typedef void (*ZRV_automatic_constraint3_f)(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1,
                                            void* g2, void* g3);
typedef void (*ZRV_deduced_class_f)(int type, int n, ZRV2_g_node** nodes, void** geometries);
// Carries three geometries and the help data in one signature, where automatic constraining splits
// them over two callbacks: two geometries with help data, or three without.
typedef void (*ZRV_deduced_constraint_f)(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1,
                                         void* g2, void* g3, const double* hp1, const double* hp2, double hpar1,
                                         double hpar2);
typedef void (*ZRV_deduced_constraint4_f)(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, ZRV2_g_node* G4,
                                          void* g1, void* g2, void* g3, void* g4);

/* System-level callbacks (slots 106-111). */
typedef int (*ZRV_abort_zrv_f)(ZRV_dimension_system* h);
// Takes no argument, so an implementation cannot tell which dimension system is asking; the
// callback above receives the handle.
typedef int (*ZRV_abort_f)(void);
// The node travels as an untyped pointer, so kind is what tells the application how to read it.
typedef void (*ZRV_erased_node_f)(int kind, void* node, void* application_pointer);
typedef int (*ZRV_run_multiple_tasks_f)(ZRV_dimension_system* h, int n, ZRV2_task_list* tasks);
typedef void (*ZRV_integration_debug_message_f)(ZRV_dimension_system* h, int kind, const char* text1,
                                                const char* text2);
typedef void (*ZRV_debug_message_f)(int kind, const char* text1, const char* text2);

/* The table, in slot order. */
typedef struct ZRV_frustum_function_table {
  // A member's offset is its slot number times the pointer size: with 8-byte pointers, d_status in
  // slot 44 lies at byte 352. Inserting a member shifts every later one, which breaks applications
  // built against the old layout. Zero the table before filling it, since a slot left
  // uninitialised is not a null pointer.
  ZRV_g_identify_f g_identify;                                                               /* 0 */
  ZRV_point_point_f point_point;                                                             /* 1 */
  ZRV_line_point_f line_point;                                                               /* 2 */
  ZRV_line_direction_f line_direction;                                                       /* 3 */
  ZRV_circle_center_f circle_center;                                                         /* 4 */
  ZRV_circle_radius_f circle_radius;                                                         /* 5 */
  ZRV_ellipse_center_f ellipse_center;                                                       /* 6 */
  ZRV_ellipse_direction_f ellipse_direction;                                                 /* 7 */
  ZRV_ellipse_major_radius_f ellipse_major_radius;                                           /* 8 */
  ZRV_ellipse_minor_radius_f ellipse_minor_radius;                                           /* 9 */
  ZRV_circle_allow_zero_radius_f circle_allow_zero_radius;                                   /* 10 */
  ZRV_circle_allow_inversion_f circle_allow_inversion;                                       /* 11 */
  ZRV_g_transform_bias_f g_transform_bias;                                                   /* 12 */
  ZRV_v_transform_bias_f v_transform_bias;                                                   /* 13 */
  ZRV_scaling_centre_f scaling_centre;                                                       /* 14 */
  ZRV_scale_direction_f scale_direction;                                                     /* 15 */
  ZRV_relative_transform_transform_f relative_transform_transform;                           /* 16 */
  ZRV_copy_transform_f copy_transform;                                                       /* 17 */
  ZRV_dimension_type_f dimension_type;                                                       /* 18 */
  ZRV_dimension_value_f dimension_value;                                                     /* 19 */
  ZRV_dimension_point_f dimension_point;                                                     /* 20 */
  ZRV_dimension_point_update_f dimension_point_update;                                       /* 21 */
  ZRV_equal_distance_dimension_point_f equal_distance_dimension_point;                       /* 22 */
  ZRV_equal_distance_dimension_point_update_f equal_distance_dimension_point_update;         /* 23 */
  ZRV_directed_distance_f directed_distance;                                                 /* 24 */
  ZRV_dd_alignment_f dd_alignment;                                                           /* 25 */
  ZRV_pattern_multiplier_f pattern_multiplier;                                               /* 26 */
  ZRV_pattern_2d_multipliers_f pattern_2d_multipliers;                                       /* 27 */
  ZRV_resolve_zero_diamond_f resolve_zero_diamond;                                           /* 28 */
  // Slots 29 to 32 share one type, so a positional initialiser that is off by one here still
  // compiles; assigning by member name avoids that.
  ZRV_equal_derivative_alignment_f equal_derivative_alignment;                               /* 29 */
  ZRV_tangent_alignment_f tangent_alignment;                                                 /* 30 */
  ZRV_dimension_alignment_f dimension_alignment;                                             /* 31 */
  ZRV_dimension_rigid_f dimension_rigid;                                                     /* 32 */
  ZRV_dimension_half_space_f dimension_half_space;                                           /* 33 */
  ZRV_equal_distance_half_space_f equal_distance_half_space;                                 /* 34 */
  ZRV_winding_angle_start_value_f winding_angle_start_value;                                 /* 35 */
  ZRV_winding_angle_new_value_f winding_angle_new_value;                                     /* 36 */
  ZRV_transform_f transform;                                                                 /* 37 */
  ZRV_scale_transform_f scale_transform;                                                     /* 38 */
  ZRV_set_radius_f set_radius;                                                               /* 39 */
  ZRV_set_major_radius_f set_major_radius;                                                   /* 40 */
  ZRV_set_minor_radius_f set_minor_radius;                                                   /* 41 */
  // Slots 42 to 44 have the same type, as do the status slots 71, 92 and 93. A handler put in the
  // wrong one would receive another kind of application pointer without any diagnostic.
  ZRV_g_status_f g_status;                                                                   /* 42 */
  ZRV_new_underdefined_status_f new_underdefined_status;                                     /* 43 */
  ZRV_d_status_f d_status;                                                                   /* 44 */
  ZRV_circle_inverted_f circle_inverted;                                                     /* 45 */
  ZRV_pattern_value_update_f pattern_value_update;                                           /* 46 */
  ZRV_pattern_2d_value_update_f pattern_2d_value_update;                                     /* 47 */
  ZRV_update_copy_transform_f update_copy_transform;                                         /* 48 */
  ZRV_d_satisfied_status_f d_satisfied_status;                                               /* 49 */
  ZRV_r_satisfied_status_f r_satisfied_status;                                               /* 50 */
  ZRV_e_satisfied_status_f e_satisfied_status;                                               /* 51 */
  ZRV_parametric_limits_f parametric_limits;                                                 /* 52 */
  ZRV_parametric_period_f parametric_period;                                                 /* 53 */
  ZRV_parametric_direction_f parametric_direction;                                           /* 54 */
  ZRV_parametric_evaluator_f parametric_evaluator;                                           /* 55 */
  ZRV_parametric_n_discons_f parametric_n_discons;                                           /* 56 */
  ZRV_parametric_discon_data_f parametric_discon_data;                                       /* 57 */
  ZRV_p_node_discon_side_f p_node_discon_side;                                               /* 58 */
  ZRV_parametric_extension_data_f parametric_extension_data;                                 /* 59 */
  ZRV_parametric_extension_parameters_f parametric_extension_parameters;                     /* 60 */
  ZRV_parametric_extension_evaluator_f parametric_extension_evaluator;                       /* 61 */
  ZRV_parametric_regenerate_f parametric_regenerate;                                         /* 62 */
  ZRV_parametric_undo_regenerate_f parametric_undo_regenerate;                               /* 63 */
  ZRV_dimension_parameter_f dimension_parameter;                                             /* 64 */
  ZRV_dimension_parameters_f dimension_parameters;                                           /* 65 */
  ZRV_equal_distance_dimension_parameter_f equal_distance_dimension_parameter;               /* 66 */
  ZRV_dimension_parameter_update_f dimension_parameter_update;                               /* 67 */
  ZRV_dimension_parameters_update_f dimension_parameters_update;                             /* 68 */
  ZRV_equal_distance_dimension_parameter_update_f equal_distance_dimension_parameter_update; /* 69 */
  ZRV_ellipse_dimension_parameter_f ellipse_dimension_parameter;                             /* 70 */
  ZRV_p_status_f p_status;                                                                   /* 71 */
  ZRV_spline_update_f spline_update;                                                         /* 72 */
  ZRV_spline_changed_f spline_changed;                                                       /* 73 */
  ZRV_spline_status_f spline_status;                                                         /* 74 */
  ZRV_conic_update_f conic_update;                                                           /* 75 */
  ZRV_conic_changed_f conic_changed;                                                         /* 76 */
  ZRV_offset_orientation_f offset_orientation;                                               /* 77 */
  ZRV_offset_distance_f offset_distance;                                                     /* 78 */
  ZRV_update_offset_data_f update_offset_data;                                               /* 79 */
  ZRV_variable_start_value_f variable_start_value;                                           /* 80 */
  ZRV_variable_dist_start_sign_f variable_dist_start_sign;                                   /* 81 */
  ZRV_variable_angle_value_f variable_angle_value;                                           /* 82 */
  ZRV_variable_new_value_f variable_new_value;                                               /* 83 */
  ZRV_equation_type_f equation_type;                                                         /* 84 */
  ZRV_equation_constant_value_f equation_constant_value;                                     /* 85 */
  ZRV_equation_coefficient_value_f equation_coefficient_value;                               /* 86 */
  ZRV_equation_residual_f equation_residual;                                                 /* 87 */
  ZRV_equation_derivative_value_f equation_derivative_value;                                 /* 88 */
  ZRV_equation_p_node_derivative_value_f equation_p_node_derivative_value;                   /* 89 */
  ZRV_inequality_minimum_f inequality_minimum;                                               /* 90 */
  ZRV_inequality_maximum_f inequality_maximum;                                               /* 91 */
  ZRV_v_status_f v_status;                                                                   /* 92 */
  ZRV_e_status_f e_status;                                                                   /* 93 */
  ZRV_autodim_weight_f autodim_weight;                                                       /* 94 */
  ZRV_autodim_dir_weight_f autodim_dir_weight;                                               /* 95 */
  ZRV_automatic_dimension_f automatic_dimension;                                             /* 96 */
  ZRV_automatic_dir_dimension_f automatic_dir_dimension;                                     /* 97 */
  ZRV_autocon_weight_f autocon_weight;                                                       /* 98 */
  ZRV_autocon_weight3_f autocon_weight3;                                                     /* 99 */
  ZRV_automatic_class_f automatic_class;                                                     /* 100 */
  ZRV_automatic_constraint_f automatic_constraint;                                           /* 101 */
  ZRV_automatic_constraint3_f automatic_constraint3;                                         /* 102 */
  // Same type as automatic_class in slot 100, so one function can serve both, but it then cannot
  // tell a proposed class from a deduced one.
  ZRV_deduced_class_f deduced_class;                                                         /* 103 */
  ZRV_deduced_constraint_f deduced_constraint;                                               /* 104 */
  ZRV_deduced_constraint4_f deduced_constraint4;                                             /* 105 */
  ZRV_abort_zrv_f abort_zrv;                                                                 /* 106 */
  ZRV_abort_f abort;                                                                         /* 107 */
  ZRV_erased_node_f erased_node;                                                             /* 108 */
  ZRV_run_multiple_tasks_f run_multiple_tasks;                                               /* 109 */
  ZRV_integration_debug_message_f integration_debug_message;                                 /* 110 */
  ZRV_debug_message_f debug_message;                                                         /* 111 */
} ZRV_frustum_function_table;

#ifdef __cplusplus
} /* extern "C" */
// Fails the build when a member is added or removed without changing the count, or when padding
// creeps in. It compares sizes only, so two exchanged members pass. It is compiled for C++ alone;
// a build that includes this header only from C does not run it.
static_assert(sizeof(ZRV_frustum_function_table) == ZRV_FRUSTUM_SLOT_COUNT * sizeof(void (*)(void)),
              "the callback table is 112 function pointers and nothing else");
#endif
