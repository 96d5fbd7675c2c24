#!/usr/bin/env python3
# The reference measurement for `lamina julia`: the same Julia field built with numpy (float32,
# the same operations in the same order, then one 3x3x3 smoothing pass) and its iso-surface at
# level 1 extracted with VTK's vtkFlyingEdges3D (normals on), timed stage by stage in one run.
#
# Needs numpy and VTK 9 for Python, which the project itself does not use. On Debian:
#   apt-get install python3-numpy python3-vtk9
# and run it with the system interpreter:
#   /usr/bin/python3 bench/julia_reference.py [--constant c0,c1,c2,c3] [--size N] [--repeat R]
#
# The field statistics it prints use the same summation as `lamina julia` (doubles, in index
# order), so the two outputs show that both measured the same field. VTK triangulates every cell
# of the grid with its own case table, so its triangle count differs a little from ours.
import argparse
import resource
import sys
import time

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import VTK_FLOAT, vtkSMPTools
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkFiltersCore import vtkFlyingEdges3D

CREDITS = (0.34, 0.82, -0.34, 0.11)


def julia_field(n, c, max_iterations, w, planes=32):
    """Escape values clamp(5 - |q|^2, 0, 2.5) at index i + n*j + n*n*k, as float32.

    Works through slabs of `planes` planes of constant k, which keeps numpy's temporaries in
    the cache (several times faster than whole-grid arrays), and iterates only the points that
    are still bounded.
    """
    f = np.float32
    axis = f(3.0) * np.arange(n, dtype=np.float32) / f(n) - f(1.5)
    ys, xs = np.meshgrid(axis, axis, indexing="ij")  # x varies fastest
    c0, c1, c2, c3 = (f(v) for v in c)
    out = np.empty(n * n * n, dtype=np.float32)
    for k0 in range(0, n, planes):
        k1 = min(n, k0 + planes)
        x = np.tile(xs.ravel(), k1 - k0)
        y = np.tile(ys.ravel(), k1 - k0)
        z = np.repeat(axis[k0:k1], n * n)
        wv = np.full(x.shape, f(w), dtype=np.float32)
        r = x * x + y * y + z * z + wv * wv
        result = r.copy()
        live = np.flatnonzero(~(r > f(4.0)))
        x, y, z, wv = x[live], y[live], z[live], wv[live]
        for _ in range(max_iterations):
            if live.size == 0:
                break
            two_x = f(2.0) * x
            nx = x * x - y * y - z * z - wv * wv + c0
            ny = two_x * y + c1
            nz = two_x * z + c2
            nw = two_x * wv + c3
            r = nx * nx + ny * ny + nz * nz + nw * nw
            result[live] = r
            keep = ~(r > f(4.0))
            live = live[keep]
            x, y, z, wv = nx[keep], ny[keep], nz[keep], nw[keep]
        v = f(5.0) - result
        np.clip(v, f(0.0), f(2.5), out=v)
        out[k0 * n * n:k1 * n * n] = v
    return out.reshape(n, n, n)  # axes (k, j, i)


def smooth(field, planes=8):
    """One 3x3x3 box pass over the interior, summed in the order di, dj, dk; the outer layer stays.

    Slab by slab, like julia_field, for the cache.
    """
    n = field.shape[0]
    out = field.copy()
    scale = np.float32(1.0 / 27.0)
    for k0 in range(1, n - 1, planes):
        k1 = min(n - 1, k0 + planes)
        total = np.zeros((k1 - k0, n - 2, n - 2), dtype=np.float32)
        for di in (-1, 0, 1):
            for dj in (-1, 0, 1):
                for dk in (-1, 0, 1):
                    total += field[k0 + dk:k1 + dk, 1 + dj:n - 1 + dj, 1 + di:n - 1 + di]
        total *= scale
        out[k0:k1, 1:-1, 1:-1] = total
    return out


def iso_surface(field):
    n = field.shape[0]
    image = vtkImageData()
    image.SetDimensions(n, n, n)
    image.SetOrigin(-1.0, -1.0, -1.0)
    image.SetSpacing(2.0 / n, 2.0 / n, 2.0 / n)
    scalars = numpy_to_vtk(field.ravel(), deep=False, array_type=VTK_FLOAT)
    image.GetPointData().SetScalars(scalars)
    edges = vtkFlyingEdges3D()
    edges.SetInputData(image)
    edges.SetValue(0, 1.0)
    edges.ComputeNormalsOn()
    edges.Update()
    return edges.GetOutput().GetNumberOfPolys()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--constant", default=",".join(str(v) for v in CREDITS))
    parser.add_argument("--size", type=int, default=170)
    parser.add_argument("--iterations", type=int, default=7)
    parser.add_argument("--repeat", type=int, default=1, help="measure this many times in the run")
    args = parser.parse_args()
    c = [float(v) for v in args.constant.split(",")]
    if len(c) != 4:
        sys.exit("julia_reference.py: the constant must be four numbers")

    print(f"vtk smp backend: {vtkSMPTools.GetBackend()}, threads: {vtkSMPTools.GetEstimatedNumberOfThreads()}")
    for _ in range(args.repeat):
        t0 = time.perf_counter()
        raw = julia_field(args.size, c, args.iterations, 0.0)
        t1 = time.perf_counter()
        field = smooth(raw)
        t2 = time.perf_counter()
        triangles = iso_surface(field)
        t3 = time.perf_counter()
        print(f"field {1e3 * (t1 - t0):.1f} ms, smoothing {1e3 * (t2 - t1):.1f} ms, "
              f"iso-surface {1e3 * (t3 - t2):.1f} ms, total {1e3 * (t3 - t0):.1f} ms, "
              f"triangles {triangles}")
    values = field.ravel()
    total = np.cumsum(values, dtype=np.float64)[-1]  # sequential, like lamina julia's sum
    print(f"field min: {values.min():.9g}\nfield max: {values.max():.9g}\nfield sum: {total:.17g}")
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"peak memory: {peak / 1024:.1f} MB")


if __name__ == "__main__":
    main()
