#include "ui/fit_job.h"

#include <exception>

#include "analysis/model_solver.h"

namespace ui {
namespace {

FitOutcome Compute(const FitRequest& request, const std::atomic<bool>& cancelled,
                   const std::function<void(int)>& progress) {
  FitOutcome outcome;
  outcome.varied = request.varied;
  outcome.curveTemperatures = request.curveTemperatures;
  try {
    analysis::FitOptions options;
    options.progress = [&](std::size_t iteration) {
      progress(static_cast<int>(iteration));
      return !cancelled.load();
    };
    analysis::FitResult result =
        analysis::FitImpurities(request.prepared, request.data, request.carrier, request.varied,
                                request.weighting, options);
    outcome.curve = engine::SolveAtTemperatures(result.fitted, request.curveTemperatures,
                                                analysis::SolverFor(result.fitted.Model));
    outcome.result = std::move(result);
  } catch (const analysis::FitError& e) {
    outcome.error = QString::fromUtf8(e.what());
    outcome.cancelled = e.kind() == analysis::FitError::Kind::Cancelled;
  } catch (const std::exception& e) {  // ArithmeticError, an allocation failure
    outcome.error = QString::fromUtf8(e.what());
  }
  return outcome;
}

}  // namespace

FitJob::FitJob(QObject* parent) : QObject(parent) {}

FitJob::~FitJob() {
  Cancel();
  Wait();
}

void FitJob::Start(FitRequest request) {
  if (Running()) {
    return;
  }
  cancelled_ = false;
  // The outcome reaches the window's thread as a queued call on this object, so it is
  // dropped, not delivered to a freed object, when the job is gone first.
  thread_.reset(QThread::create([this, request = std::move(request)] {
    const auto progress = [this](int iteration) {
      QMetaObject::invokeMethod(
          this, [this, iteration] { emit Progress(iteration); }, Qt::QueuedConnection);
    };
    FitOutcome outcome = Compute(request, cancelled_, progress);
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)] {
          Wait();
          emit Finished(outcome);
        },
        Qt::QueuedConnection);
  }));
  thread_->start();
}

void FitJob::Wait() {
  if (thread_) {
    thread_->wait();
    thread_.reset();
  }
}

}  // namespace ui
