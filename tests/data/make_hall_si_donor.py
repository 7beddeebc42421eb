# n(T) of silicon with one donor (45 meV, 2e15 cm^-3), the model worked in plain Python
# double precision with its own root finder, then 2 % Gaussian noise of seed 11.
import math, random
pi, h, k, q, m0 = 3.1415, 6.626e-34, 1.381e-23, 1.602e-19, 9.109e-31
Eg0, a, b, g, me, mh = 1.17, 4.73e-4, 636, 6, 0.33, 0.55
dED, ND = 0.045, 2e15 * 1e6
def n_of(T):
    Eg = Eg0 - a * T * T / (T + b)
    kT = k * T / q
    Nc = 2 * g * (2 * pi * me * m0 * k * T / h**2) ** 1.5
    Nv = 2 * (2 * pi * mh * m0 * k * T / h**2) ** 1.5
    ED = Eg - dED
    def charge(Ef):
        n = Nc * math.exp(-(Eg - Ef) / kT)
        p = Nv * math.exp(-Ef / kT)
        nd = ND / (1 + 2 * math.exp((Ef - ED) / kT))
        return nd + p - n
    lo, hi = 0.0, Eg
    for _ in range(200):
        mid = (lo + hi) / 2
        if charge(mid) > 0: lo = mid
        else: hi = mid
    Ef = (lo + hi) / 2
    return Nc * math.exp(-(Eg - Ef) / kT) * 1e-6
random.seed(11)
print("# silicon, one donor: 45 meV, 2e15 cm^-3; 2 % noise (seed 11)")
print("T (K),n (cm^-3)")
for i in range(30):
    T = 30 + 170 * i / 29
    print(f"{T:.3f},{n_of(T) * (1 + random.gauss(0, 0.02)):.6e}")
