# Charge neutrality of one donor whose lowered ionisation energy reaches the band (or nearly),
# at low temperatures, where the Fermi level lies above Ec: Boltzmann statistics, whose
# exp((Ef - Ec)/kT) a solver's trial levels can carry beyond the double range, and Fermi-Dirac
# statistics beside them. The model worked in mpmath at 40 digits, F1/2(eta) =
# -Li_{3/2}(-e^eta), bisected to 1e-36 eV, not the program.
# Writes lowered_level_points.csv: material, dED (meV), ND (cm^-3), T (K), statistics,
# Ef (eV), n and p (m^-3); the ionisation energies are always lowered.
from mpmath import mp, mpf, exp, polylog, cbrt

mp.dps = 40
pi, h, k, q, m0 = mpf("3.1415"), mpf("6.626e-34"), mpf("1.381e-23"), mpf("1.602e-19"), mpf("9.109e-31")
# Eg0, Varshni alpha, beta, minima, me, mh, Pearson-Bardeen alpha of donors (eV cm)
materials = {
    "si": ("1.17", "4.73e-4", "636", 6, "0.33", "0.55", "3.1e-8"),
    "gaas": ("1.519", "5.405e-4", "204", 1, "0.067", "0.47", "2.86e-8"),
    "ge": ("0.7437", "4.774e-4", "235", 4, "0.22", "0.29", "2.31e-8"),
}
points = [
    ("si", "45", "1e19", "10"),  # lowered to 0: the level in the band
    ("si", "45", "1e19", "22"),
    ("si", "45", "1e19", "77"),
    ("si", "45", "5e18", "10"),  # 45 - 53.0 meV: 0 as well
    ("si", "45", "1e20", "15"),
    ("gaas", "5.8", "1e18", "10"),
    ("ge", "12.0", "5e19", "10"),
]


def F(eta, fermi_dirac):
    return -polylog(mpf("1.5"), -exp(eta)).real if fermi_dirac else exp(eta)


def solve(material, dED, ND, T, fermi_dirac):
    Eg0, a, b, g, me, mh, alpha = material
    Eg0, a, b, me, mh, alpha = map(mpf, (Eg0, a, b, me, mh, alpha))
    dED, NDcm, T = mpf(dED) / 1000, mpf(ND), mpf(T)
    dED = max(mpf(0), dED - alpha * cbrt(NDcm))
    ND = NDcm * 10**6
    Eg = Eg0 - a * T * T / (T + b)
    kT = k * T / q
    Nc = 2 * g * (2 * pi * me * m0 * k * T / h**2) ** mpf(1.5)
    Nv = 2 * (2 * pi * mh * m0 * k * T / h**2) ** mpf(1.5)
    ED = Eg - dED

    def balance(Ef):
        n = Nc * F((Ef - Eg) / kT, fermi_dirac)
        p = Nv * F(-Ef / kT, fermi_dirac)
        nd = ND / (1 + 2 * exp((Ef - ED) / kT))
        return (nd + p - n) / ND

    lo, hi = Eg - 1, Eg + 1  # the balance falls from positive to negative across them
    while hi - lo > mpf("1e-36"):
        mid = (lo + hi) / 2
        if balance(mid) > 0:
            lo = mid
        else:
            hi = mid
    Ef = (lo + hi) / 2
    return Ef, Nc * F((Ef - Eg) / kT, fermi_dirac), Nv * F(-Ef / kT, fermi_dirac)


with open("lowered_level_points.csv", "w") as out:
    out.write("# written by make_lowered_level_points.py\n")
    out.write("material,dED (meV),ND (cm^-3),T (K),statistics,Ef (eV),n (m^-3),p (m^-3)\n")
    for name, dED, ND, T in points:
        for statistics in ("boltzmann", "fermi-dirac"):
            Ef, n, p = solve(materials[name], dED, ND, T, statistics == "fermi-dirac")
            out.write(f"{name},{dED},{ND},{T},{statistics},{mp.nstr(Ef, 17)},{mp.nstr(n, 17)},"
                      f"{mp.nstr(p, 17)}\n")
