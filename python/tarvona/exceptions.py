"""The package's exceptions and warnings, in one place.

Errors of the analyses themselves (bad data, a model that cannot be fitted)
are raised as ``ValueError`` or ``TypeError`` with the companions' messages.
"""


class NotFittedError(ValueError, AttributeError):
    """An estimator used before ``fit``; a ``ValueError`` and an
    ``AttributeError``, as scikit-learn's."""


class ConvergenceWarning(UserWarning):
    """A fit or a rotation stopped at its iteration limit before converging."""


__all__ = ["ConvergenceWarning", "NotFittedError"]
