"""Ketrano: the current-voltage curve of a solar cell and its figures of merit.

The computation is Ketrano's own C++ core, the same code the window and ``ketrano-cli`` run;
this package only hands it NumPy arrays and pandas frames.

Functions
---------
run({names})
    One cell exactly as the window's run command computes it: the accepted points, the progress
    values, the figures of merit as numbers and as the fields' texts.
figures({names})
    The figures of merit of many cells at once (NumPy broadcasting), on every core; the same
    numbers as ``ketrano-cli --batch``.
figures_frame(df)
    A pandas DataFrame of cells in, the batch's figures out as float columns (and their texts
    when asked), with the frame's index.
fit(v, i, S, T, fix=None, *, Ns=None, Np=None, G=None, model="one-diode", free=None)
    The parameters of the one-diode or the two-diode model fitted to a measured curve of a cell
    or a module, as ``ketrano-cli --fit --json``.
read_curve(path, *, columns=None, units=None, decimal_comma=False, curve_column=None)
    The measured curves of a file as ``ketrano-cli --fit`` reads them: arrays and notes.
fit_curves(frame, by="curve", *, S=None, T=None, ...)
    Every curve of a table of points fitted in this process on every core: one row per curve,
    the doubles of ``ketrano-cli --fit``'s rows.
exact_figures({exact_names})
    The exact figures of many cells (NumPy broadcasting) from their continuous curves alone,
    with the module's and the second diode's parameters: ``ketrano-cli --batch --exact-only``.
current(V, {exact_names}), voltage(I, {exact_names})
    The exact curve's current at any voltage and voltage at any current, broadcast.

``ketrano.dask`` runs ``figures_frame`` and ``fit`` over Dask DataFrames on any Dask client.

Parameters of a cell (every function)
-------------------------------------
{table}

A parameter is a number or a text; a text is read by the input field's rules (``"."`` as the
decimal separator) and a number as the text that reads back to exactly that double
(``field_text``). Failures raise ``ConversionError``, ``ValidationError`` or
``FloatingPointFault``, all ``ketrano.Error``, with the window's messages.

The stepping sweep models one cell with one diode at 1000 W/m^2. A cell given Ns or Np other
than 1 (a module of Ns cells in series and Np strings in parallel, Rs and Rsh the whole
module's), J02 other than 0 (a second diode) or G other than 1000 (the irradiance eta is
referred to: G changes eta alone, not the cell) gets the exact figures of its continuous curve
alone, and says so (``Run.note``, the ``error`` column of ``figures``).
"""

import operator as _operator
import pickle as _pickle
import sys as _sys
from dataclasses import dataclass as _dataclass

import numpy as _np

from . import _ketrano
#: The package's own release number (the programs carry the project's; see docs/python.md).
from ._version import __version__

__all__ = [
    "Error", "ConversionError", "ValidationError", "FloatingPointFault", "FitError",
    "Run", "run", "figures", "figures_frame", "fit", "field_text",
    "Curve", "read_curve", "fit_curves", "fit_curve_columns", "NO_CURVE_ID",
    "PARAMETER_NAMES", "FIGURE_NAMES", "EXACT_FIGURE_NAMES", "DEFAULTS", "MODEL_NAMES",
    "exact_figures", "current", "voltage", "EXACT_PARAMETER_NAMES", "EXACT_ONLY_FIGURE_NAMES",
    "translate", "matrix", "fit_conditions", "COEFFICIENT_NAMES", "TARGET_NAMES", "MATRIX_COLUMNS",
]


@_dataclass(frozen=True)
class _Parameter:
    """A row of the parameter table: the functions' parameters, defaults and docstrings are made
    from these rows."""

    symbol: str
    unit: str  # as the window's unit label writes it
    ascii_unit: str
    description: str
    start_text: str
    roads: tuple  # of "form", "batch", "exact", "fit"
    # "given", "fitted", "held" (fitted where the model's fit frees it) or "condition" (given,
    # and no input of the model: G)
    fit_role: str

    @property
    def unit_text(self):
        """The unit in brackets, "[1]" for a number without one."""
        return f"[{self.ascii_unit or '1'}]"

    @property
    def heading(self):
        """The description as a docstring's entry starts it: "Cell area [cm^2]"."""
        return f"{self.description[:1].upper()}{self.description[1:]} {self.unit_text}"


#: The rows of the parameters, in the order the functions take them: the cell's seven, then the
#: second diode's and the module's.
_PARAMETERS = tuple(row for row in (_Parameter(**r) for r in _ketrano.parameter_table)
                    if "batch" in row.roads)
#: The rows the window's fields do not have: J02, n2, Ns, Np, G. A cell given any of these takes
#: the exact road (the functions add the exact figures).
_BEYOND_FORM = tuple(p.symbol for p in _PARAMETERS if "form" not in p.roads)

#: The parameters in the order the functions take them.
PARAMETER_NAMES = tuple(p.symbol for p in _PARAMETERS)
#: The figures in the batch's column order: Voc [V], Isc [A], Pmax [W], FF [1], eta [%],
#: Roc [Ohm], Rsc [Ohm], Vmp [V], Imp [A].
FIGURE_NAMES = tuple(_ketrano.figure_names)
#: The exact figures' columns, Voc_exact ... Imp_exact (units as in FIGURE_NAMES).
EXACT_FIGURE_NAMES = tuple(_ketrano.exact_figure_names)
#: The texts the window's fields hold when it starts, and the values of one cell with one diode
#: for the other rows; a parameter not given takes its own.
DEFAULTS = {p.symbol: p.start_text for p in _PARAMETERS}
#: The models ``fit`` takes, by name, each with the parameters it fits, in table order.
_MODELS = {name: tuple(symbols) for name, symbols in _ketrano.models}
#: The models ``fit`` takes, by name.
MODEL_NAMES = tuple(_MODELS)


def _units():
    """"S [cm^2], Jo [A/cm^2], ...": the parameters with their units, for docstrings."""
    return ", ".join(f"{p.symbol} {p.unit_text}" for p in _PARAMETERS)


def _filled(doc, **parts):
    """`doc` with each "{name}" of `parts` replaced; other braces stay."""
    for name, text in parts.items():
        doc = doc.replace("{" + name + "}", text)
    return doc


def _entries(kind, default=False, rows=_PARAMETERS):
    """A docstring's entries of parameters, for a "{name}" indented by four: "S : <kind>" and
    its heading below, with the start text after it when `default`."""
    return "\n    ".join(f"{p.symbol} : {kind}\n        {p.heading}"
                         + (f'; default "{p.start_text}".' if default else ".") for p in rows)


__doc__ = _filled(__doc__, names=", ".join(PARAMETER_NAMES),
                  exact_names=", ".join(_ketrano.exact_parameter_names),
                  table="\n".join(f"{p.symbol} : {p.description} {p.unit_text}"
                                   for p in _PARAMETERS))


def _taking_parameters(implementation, options, entries, names=None, leading=()):
    """`implementation` as a function of its name without the "_" that takes the positional
    arguments `leading`, then the cell's parameters `names` (PARAMETER_NAMES unless given) by
    name, each None (its start value) unless given, then the keyword-only `options` (name:
    default), and calls implementation(*leading, values, **options) with the values in the order
    of `names`. Its code is written from the table, as dataclasses writes __init__, so that its
    signature, help() and the errors of a bad call name the parameters. Its docstring is the
    implementation's with `entries` for "{parameters}"."""
    name = implementation.__name__.lstrip("_")
    names = PARAMETER_NAMES if names is None else names
    parameters = ", ".join(list(leading) + [f"{p}=None" for p in names])
    keywords = ", ".join(f"{k}={v!r}" for k, v in options.items())
    passed = ", ".join(f"{k}={k}" for k in options)
    given = "".join(f"{a}, " for a in leading)
    source = (f"def {name}({parameters}, *, {keywords}):\n"
              f"    return _implementation({given}[{', '.join(names)}], {passed})\n")
    namespace = {"_implementation": implementation}
    exec(source, namespace)  # the names are the table's symbols, all identifiers
    function = namespace[name]
    function.__module__ = __name__
    function.__doc__ = _filled(implementation.__doc__, parameters=entries)
    return function


class Error(Exception):
    """A cell that cannot be run. ``message`` is the window's text (without the box's full stop);
    ``kind`` is the name ketrano-cli's JSON gives it."""

    def __init__(self, message, kind, parameter=None, run=None):
        super().__init__(message if parameter is None else f"{parameter}: {message}")
        self.message = message
        self.kind = kind
        #: the parameter whose text is no number (ConversionError), else None
        self.parameter = parameter
        #: what the run produced before it failed (a Run), or None
        self.run = run

    def __reduce__(self):
        # Rebuilt from the arguments __init__ takes, so that a process pool or a Dask worker hands
        # the error back whole; the run goes along when it pickles (a Run does), and the other
        # attributes (a note added on the way) as the state.
        run = self.run
        if run is not None:
            try:
                _pickle.dumps(run)
            except Exception:  # whatever pickling a foreign object raises
                run = None
        state = {k: v for k, v in self.__dict__.items()
                 if k not in ("message", "kind", "parameter", "run")}
        return type(self), (self.message, self.kind, self.parameter, run), state


class ConversionError(Error, ValueError):
    """A parameter's text is no number, or lies beyond the double range."""


class ValidationError(Error, ValueError):
    """A parameter breaks one of the window's rules, checked in this order: Rsh > 0, T > 0,
    S > 0, Rs >= 0, 1 <= n <= 2."""


class FloatingPointFault(Error, ArithmeticError):
    """The computation met a floating-point overflow, division by zero or invalid operation;
    ``run`` holds the points and figures up to the fault."""


class FitError(Error, ValueError):
    """A measured curve that cannot be fitted."""


_ERRORS = {"conversion": ConversionError, "validation": ValidationError,
           "overflow": FloatingPointFault, "zerodivide": FloatingPointFault,
           "invalid": FloatingPointFault}


@_dataclass(frozen=True)
class Run:
    """One run of a cell.

    Attributes
    ----------
    texts : dict of str
        The parameter texts the run read.
    parameters : dict of float
        Their values ({units}).
    points : numpy.ndarray, shape (N, 2)
        The accepted points in order: voltage [V], current [A] (negative while the cell
        generates).
    progress : numpy.ndarray of int
        Every progress value the run reported, in order.
    range_error : bool
        Whether the exponential's range error was met.
    work_limit : bool
        Whether the sweep stopped at its work limit (the steps after it have no point).
    figures : dict of float or None
        Voc [V], Isc [A], Pmax [W], FF [1], eta [%], Roc [Ohm], Rsc [Ohm], Vmp [V], Imp [A]:
        the last value of each; None where the field is blank or the run never produced it.
    figure_texts : dict of str or None
        The same as the window's fields show them (" " for a blank field).
    exact, exact_texts : dict or None
        With ``exact=True``, or for a module or a second diode, the exact figures Voc, Isc,
        Pmax, FF, eta, Vmp, Imp (None for a cell that has none); otherwise None.
    note : str or None
        Where Ns, Np, J02 or G asked for what the stepping sweep does not model, what ketrano-cli
        says then: no points and figures of the sweep, only the exact figures; otherwise None.

    ``texts`` and ``parameters`` hold the cell's seven, and J02, n2, Ns, Np and G as well where the
    run took the exact road alone (or one of them is no number), as ketrano-cli's JSON does.
    """

    texts: dict
    parameters: dict
    points: _np.ndarray
    progress: _np.ndarray
    range_error: bool
    work_limit: bool
    figures: dict
    figure_texts: dict
    exact: dict = None
    exact_texts: dict = None
    note: str = None


Run.__doc__ = _filled(Run.__doc__, units=_units())


def field_text(value):
    """The text an input field reads back to exactly ``value`` (a float); ``"nan"``, ``"inf"``
    or ``"-inf"`` for the values no field takes."""
    return _ketrano.field_text(float(value))


def _texts_of(values):
    """The parameters' values in PARAMETER_NAMES' order, a start text for each one not given."""
    return [DEFAULTS[name] if value is None else value
            for name, value in zip(PARAMETER_NAMES, values)]


def _run(values, exact):
    """Runs one cell as the window's run command does.

    Parameters
    ----------
    {parameters}
    exact : bool
        Also compute the exact figures of the continuous curve (``ketrano-cli --exact``).

    Returns
    -------
    Run
        Of the stepping sweep for one cell with one diode; for a module or a second diode, of
        the exact road alone (``note``).

    Raises
    ------
    ConversionError, ValidationError, FloatingPointFault
        With the window's message; a fault's ``run`` holds what was computed before it.
    TypeError
        For a parameter that is neither a number nor a text.
    """
    out = _ketrano.run(_texts_of(values), exact=bool(exact))
    error = out.pop("error")
    result = Run(**out)
    if error is not None:
        # Named for a text that is no number; a text above the double range is a fault's.
        parameter = error["parameter"] if error["kind"] == "conversion" else None
        raise _ERRORS[error["kind"]](error["message"], error["kind"], parameter, result)
    return result


run = _taking_parameters(_run, {"exact": False},
                         _entries("float or str, optional", default=True))


#: The most threads a call takes (the computation counts them in an unsigned 32-bit integer).
_MAX_THREADS = 2**32 - 1


def _thread_count(threads):
    """``threads`` as the computation takes it: an integer from 0 to _MAX_THREADS."""
    if isinstance(threads, bool):
        raise TypeError("threads: an integer is needed, not bool")
    try:
        count = _operator.index(threads)
    except TypeError:
        raise TypeError(f"threads: an integer is needed, not {type(threads).__name__}") from None
    if not 0 <= count <= _MAX_THREADS:
        raise ValueError(f"threads: {count} is not from 0 to {_MAX_THREADS}")
    return count


def _missing_text(value, na):
    """Whether a cell among texts is pandas' mark of a missing one: None, NaN or ``na``
    (pandas.NA). read_csv(dtype=str) gives NaN for an empty field."""
    return value is None or value is na or (isinstance(value, float) and value != value)


def _column(value, shape, name):
    """A parameter's values broadcast to ``shape`` and flattened, as the computation takes them:
    a float64 array of numbers, or a list of texts. Among texts a missing cell becomes the empty
    text, as the batch reads an empty field; an object array of numbers alone is read number by
    number, as run() reads one (an int beyond the double range as its digits)."""
    if isinstance(value, str):
        return [value] * int(_np.prod(shape, dtype=_np.int64))
    array = _np.asarray(value)
    if array.dtype.kind in "UO":
        na = getattr(_sys.modules.get("pandas"), "NA", None)
        cells = _np.broadcast_to(array, shape).ravel()
        if all(isinstance(v, str) or _missing_text(v, na) for v in array.flat):
            return [str(v) if isinstance(v, str) else "" for v in cells]
        if any(isinstance(v, str) for v in array.flat):
            raise TypeError(f"{name}: a column of texts must hold only texts")
        return [_ketrano.argument_text(v, name) for v in cells]
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{name}: numbers or texts are needed, not an array of {array.dtype}")
    return _np.ascontiguousarray(_np.broadcast_to(array.astype(_np.float64), shape).ravel())


def _shape_of(value):
    if isinstance(value, str):
        return ()
    return _np.shape(value)


def _pandas_labels(given, shape, names=PARAMETER_NAMES):
    """The pandas Series or DataFrame among the arguments (named by `names`) whose labels (index,
    and columns) the results take; None when no argument is one. Each such argument must have
    the results' shape and the same labels, since NumPy's broadcasting pairs values by
    position."""
    pandas = _sys.modules.get("pandas")
    if pandas is None:  # then no value is pandas'
        return None
    labelled = [(name, value) for name, value in zip(names, given)
                if isinstance(value, (pandas.Series, pandas.DataFrame))]
    if not labelled:
        return None
    first_name, first = labelled[0]
    for name, value in labelled:
        if value.shape != shape:
            raise ValueError(f"{name}: a pandas {type(value).__name__} of shape {value.shape} "
                             f"gives its labels only to results of its shape, not {shape}")
        # Equal shapes: both are Series or both DataFrames.
        if not value.index.equals(first.index) or (
                isinstance(value, pandas.DataFrame) and not value.columns.equals(first.columns)):
            raise ValueError(f"{first_name} and {name}: pandas values need the same labels")
    return first


def _labelled(array, name, template):
    """A result's array with the labels of ``template`` (see _pandas_labels), if any."""
    if template is None:
        return array
    pandas = _sys.modules["pandas"]
    if isinstance(template, pandas.Series):
        return pandas.Series(array, index=template.index, name=name)
    return pandas.DataFrame(array, index=template.index, columns=template.columns)


def _beyond_form_given(values):
    """Whether any row the window's fields do not have (J02, n2, Ns, Np, G) is given."""
    return any(value is not None for name, value in zip(PARAMETER_NAMES, values)
               if name in _BEYOND_FORM)


def _figures(values, exact, texts, threads):
    """The figures of merit of many cells, as ``ketrano-cli --batch`` computes them.

    Each parameter is a number, a text or an array of either; the arrays broadcast against each
    other as NumPy's do, and a parameter not given takes the window's start value. The cells run
    in C++ on ``threads`` threads (0: one per core it may run on) with the GIL released; the
    results do not depend on the number of threads. Ctrl-C stops them within a cell.

    Parameters
    ----------
    {parameters}
    exact : bool
        Add the exact figures Voc_exact [V], Isc_exact [A], Pmax_exact [W], FF_exact [1],
        eta_exact [%], Vmp_exact [V], Imp_exact [A] (NaN for a cell that has none). Given any
        of J02, n2, Ns, Np or G, they are added anyway, as the batch adds them for such a
        column: a cell given Ns or Np other than 1, J02 other than 0 or G other than 1000 has
        them alone (eta_exact at G), its other figures NaN and the note in its ``error``.
    texts : bool
        Add each figure's text as the batch CSV writes it, as ``<name>_text``.
    threads : int
        Threads to compute on; 0 for one per core.

    Among texts, a missing cell (None, NaN or pandas.NA, as ``read_csv(dtype=str)`` gives for
    an empty field) is the empty text: its row gets the batch's error for an empty field.

    Returns
    -------
    dict of numpy.ndarray, all of the broadcast shape
        Voc [V], Isc [A], Pmax [W], FF [1], eta [%], Roc [Ohm], Rsc [Ohm], Vmp [V], Imp [A]:
        floats, NaN where the batch's field is empty or blank; ``error``: the batch's error
        column (str; empty where the cell ran, the message of a failed conversion after the
        parameter's name, a rule's or a fault's message, or the work-limit note). Where a
        parameter is a pandas Series (a DataFrame), each result is a Series (a DataFrame) with
        its index (and columns); such parameters must all have the results' shape and labels.
    """
    exact = bool(exact) or _beyond_form_given(values)
    given = _texts_of(values)
    threads = _thread_count(threads)
    shape = _np.broadcast_shapes(*(_shape_of(v) for v in given))
    labels = _pandas_labels(given, shape)
    columns = [_column(v, shape, name) for name, v in zip(PARAMETER_NAMES, given)]
    out = _ketrano.figures(columns, exact=exact, texts=bool(texts), threads=threads)
    return {name: _labelled(array.reshape(shape), name, labels) for name, array in out.items()}


figures = _taking_parameters(_figures, {"exact": False, "texts": False, "threads": 0},
                             _entries("array_like, optional"))


def _frame_exact(exact, columns):
    """Whether figures_frame adds the exact figures: asked, or a column the window's fields do
    not have (J02, n2, Ns, Np, G) is among `columns`."""
    return bool(exact) or any(name in columns for name in _BEYOND_FORM)


def _frame_columns(exact, texts):
    """The columns of figures_frame, in order: the figures, error, the exact figures if asked,
    then the texts of the figures (and of the exact ones) if asked."""
    figures_ = list(FIGURE_NAMES) + (list(EXACT_FIGURE_NAMES) if exact else [])
    names = list(FIGURE_NAMES) + ["error"] + (list(EXACT_FIGURE_NAMES) if exact else [])
    return names + ([name + "_text" for name in figures_] if texts else [])


def figures_frame(df, *, exact=False, texts=False, threads=0):
    """The batch of a DataFrame: ``ketrano-cli --batch`` on its rows.

    Parameters
    ----------
    df : pandas.DataFrame
        Columns among {units},
        numbers or texts (a missing text is an empty field); a missing column takes the
        window's start text. Other columns are refused, as the batch refuses them.
    exact : bool
        Add the columns Voc_exact ... Imp_exact; a column J02, n2, Ns or Np adds them anyway.
    texts : bool
        Add each figure's text as the batch CSV holds it, as ``<name>_text``.
    threads : int
        Threads to compute on; 0 for one per core.

    Returns
    -------
    pandas.DataFrame
        With df's index: Voc, Isc, Pmax, FF, eta, Roc, Rsc, Vmp, Imp as float64 (NaN where the
        batch's field is empty), error (str, empty where the cell ran), then the exact columns
        (float64) and with ``texts=True`` the ``_text`` columns (str, as the batch CSV).
    """
    import pandas as pd

    if not isinstance(df, pd.DataFrame):
        raise TypeError(f"a pandas DataFrame is needed, not {type(df).__name__}")
    unknown = [c for c in df.columns if c not in PARAMETER_NAMES]
    if unknown:
        raise ValueError(f"unknown column {unknown[0]!r} (expected {', '.join(PARAMETER_NAMES)})")
    given = {name: (df[name].to_numpy() if name in df.columns else None)
             for name in PARAMETER_NAMES}
    if len(df) == 0:
        given = {name: _np.zeros(0) for name in PARAMETER_NAMES}
    exact = _frame_exact(exact, df.columns)
    out = figures(**given, exact=exact, texts=texts, threads=threads)
    names = _frame_columns(exact, texts)
    return pd.DataFrame({name: out[name] for name in names}, index=df.index, columns=names)


figures_frame.__doc__ = _filled(figures_frame.__doc__, units=_units())


def fit(v, i, S, T, fix=None, *, Ns=None, Np=None, G=None, model="one-diode", free=None):
    """Fits a model to a measured curve, as ``ketrano-cli --fit --json`` does.

    Parameters
    ----------
    v : array_like
        Measured voltages [V], real numbers.
    i : array_like
        Measured currents [A], real numbers in either sign convention (decided from how the
        current rises or falls with the voltage, as the reader decides it).
    {given}
    fix : dict, optional
        Parameters held at given values, numbers or texts, by name:
        {fixed}.
    model : str
        {models}.
    free : iterable of str, optional
        Parameters the model holds unless freed: {held}.

    Returns
    -------
    dict
        The fields of ``ketrano-cli --fit --json``: parameters, texts, standard_errors, rmse [A],
        points, iterations, sign, converged, undetermined, results (exact figures of the fitted
        cell or module), measured (figures read off the points; eta over S Ns Np at G) and error
        (None, or the convergence problem of a fit that did not converge). The parameters are
        the cell's seven, J02 and n2 for the two-diode model, Ns and Np for a module (Rs and Rsh
        the whole module's), G where it is not 1000. Every number is a float: inf where the
        JSON writes "Infinity" (Rsh without a shunt, an undetermined standard error), nan for
        "NaN".

    Raises
    ------
    ConversionError, ValidationError, FloatingPointFault
        For S, T, Ns, Np, G or a fixed value, with the window's messages.
    FitError
        For a curve that cannot be fitted (a point that is not finite, too few points, no
        open-circuit voltage, ...), or a parameter the model does not take.
    ValueError
        For an unknown model, or an unknown parameter to fix or free.
    TypeError
        For complex numbers among v and i, or a value that is neither a number nor a text.
    KeyboardInterrupt
        On Ctrl-C, at the solver's next step.
    """
    fixed = list((fix or {}).items())
    given = [("S", S), ("T", T), ("Ns", Ns), ("Np", Np), ("G", G)]
    if isinstance(free, str):
        free = [free]
    document = _ketrano.fit(v, i, given, fixed, str(model), list(free or ()))
    error = document["error"]
    if error is not None and error["kind"] != "convergence":
        cls = _ERRORS.get(error["kind"], FitError)
        raise cls(error["message"], error["kind"])
    return document


fit.__doc__ = _filled(
    fit.__doc__,
    given="\n    ".join((
        _entries("float or str", rows=[p for p in _PARAMETERS
                                       if p.fit_role == "given" and "form" in p.roads]),
        _entries("float or str, optional", default=True,
                 rows=[p for p in _PARAMETERS
                       if p.fit_role in ("given", "condition") and "form" not in p.roads]))),
    fixed=", ".join(f'"{p.symbol}" {p.unit_text}' for p in _PARAMETERS
                    if p.fit_role in ("fitted", "held")),
    models=" or ".join(f'"{name}"' for name in MODEL_NAMES),
    held=", ".join([f'"{p.symbol}" (held at {p.start_text})' for p in _PARAMETERS
                    if p.fit_role == "held"] + ['"Jph" (held at 0 for a dark curve)']))


# The exact road alone, in a file of its own; it takes the helpers above.
from .exact import (EXACT_ONLY_FIGURE_NAMES, EXACT_PARAMETER_NAMES, current,  # noqa: E402
                    exact_figures, voltage)
# A cell at other conditions, in a file of its own.
from .conditions import (COEFFICIENT_NAMES, MATRIX_COLUMNS, TARGET_NAMES,  # noqa: E402
                         fit_conditions, matrix, translate)
# Measured curves from files, and many curves fitted at once; they take the names above.
from .curves import Curve, NO_CURVE_ID, fit_curve_columns, fit_curves, read_curve  # noqa: E402
