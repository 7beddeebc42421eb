// GSL's objects owned as std::unique_ptr and freed by GSL's own function; an allocation that
// fails throws std::bad_alloc, so no caller meets a null object.
#pragma once

#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_roots.h>
#include <gsl/gsl_vector.h>

#include <memory>
#include <new>

namespace analysis {

template <class T, void (*Free)(T*)>
struct GslFree {
  void operator()(T* p) const { Free(p); }
};

template <class T, void (*Free)(T*)>
using GslOwned = std::unique_ptr<T, GslFree<T, Free>>;

using GslVector = GslOwned<gsl_vector, gsl_vector_free>;
using GslMatrix = GslOwned<gsl_matrix, gsl_matrix_free>;
using GslFitWorkspace = GslOwned<gsl_multifit_nlinear_workspace, gsl_multifit_nlinear_free>;
using GslRootSolver = GslOwned<gsl_root_fsolver, gsl_root_fsolver_free>;

// What an allocating GSL call returned, owned; throws std::bad_alloc for null.
template <class Owned>
Owned Allocated(typename Owned::pointer allocated) {
  if (allocated == nullptr) throw std::bad_alloc();
  return Owned(allocated);
}

}  // namespace analysis
