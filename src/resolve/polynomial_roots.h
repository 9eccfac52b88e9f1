#pragma once
// Real roots of polynomials of degree one to four. Each solver writes its roots into the caller's
// array and answers how many it wrote; nothing is allocated and no state is kept. Near-zero leading
// coefficients and discriminants are judged against the caller's tolerance.

// a x + b = 0: no root when |a| < tol, else -b / a. Writes at most 1 root.
int zrv2_solve_linear(double* out, double a, double b, double tol);

// a x^2 + b x + c = 0. With |a| < tol: the linear root -c / b (none when |b| < tol too). A
// discriminant within max(tol, b^2 tol) of zero gives the double root once; otherwise 0 or 2 roots,
// the smaller first. Writes at most 2 roots.
int zrv2_solve_quadratic(double* out, double a, double b, double c, double tol);

// x^3 + a x^2 + b x + c = 0: three roots (trigonometric form, in the order of the angles theta,
// theta + 2 pi, theta - 2 pi) or one (Cardano form). Writes at most 3 roots.
int zrv2_solve_cubic(double* out, double a, double b, double c);

// x^4 + a x^3 + b x^2 + c x + d = 0 by the resolvent cubic. When |d| > 1 the reciprocal polynomial
// is solved and the roots inverted. tol0 is accepted and unused; tol scales the double-root test.
// The roots of the first quadratic factor come first. Writes at most 4 roots.
int zrv2_solve_quartic(double* out, double a, double b, double c, double d, double tol0, double tol);
