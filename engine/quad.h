// The few quadruple-precision functions of libquadmath the engine uses; declared here so
// that every compiler finds them (its header lives in the GCC installation only).
#pragma once

extern "C" {
__float128 expq(__float128);
__float128 exp2q(__float128);
__float128 logq(__float128);
__float128 frexpq(__float128, int*);
__float128 ldexpq(__float128, int);
__float128 truncq(__float128);
}
