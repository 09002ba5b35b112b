import flash.display.Graphics;
import flash.geom.Matrix;
import flash.geom.Point;

// Convex polygons as lists of corners: cut by a straight line or by another
// convex polygon, moved by a matrix and drawn. A page's folded part, the
// part that stays and the piece of a page image inside them are all made
// of these.
class Poly {
    public static function rect(x:Float, y:Float, w:Float, h:Float):Array<Point> {
        return [new Point(x, y), new Point(x + w, y), new Point(x + w, y + h), new Point(x, y + h)];
    }

    // The part where nx * x + ny * y <= c.
    public static function cut(poly:Array<Point>, nx:Float, ny:Float, c:Float):Array<Point> {
        var out = [];
        for (i in 0...poly.length) {
            var a = poly[i];
            var b = poly[(i + 1) % poly.length];
            var da = c - (nx * a.x + ny * a.y);
            var db = c - (nx * b.x + ny * b.y);
            if (da >= 0)
                out.push(a);
            if ((da >= 0) != (db >= 0)) {
                var t = da / (da - db);
                out.push(new Point(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
            }
        }
        return out;
    }

    // The part inside the convex polygon clip, whichever way it winds.
    public static function within(poly:Array<Point>, clip:Array<Point>):Array<Point> {
        var s = area(clip) > 0 ? 1 : -1;
        var out = poly;
        for (i in 0...clip.length) {
            if (out.length < 3)
                return [];
            var a = clip[i];
            var b = clip[(i + 1) % clip.length];
            var nx = s * (b.y - a.y);
            var ny = -s * (b.x - a.x);
            out = cut(out, nx, ny, nx * a.x + ny * a.y);
        }
        return out;
    }

    public static function move(poly:Array<Point>, m:Matrix):Array<Point> {
        return [for (p in poly) m.transformPoint(p)];
    }

    // Twice the signed area: its sign tells the winding.
    public static function area(poly:Array<Point>):Float {
        var sum = 0.0;
        for (i in 0...poly.length) {
            var a = poly[i];
            var b = poly[(i + 1) % poly.length];
            sum += a.x * b.y - b.x * a.y;
        }
        return sum;
    }

    // The outline, for a fill begun on g.
    public static function trace(g:Graphics, poly:Array<Point>) {
        g.moveTo(poly[0].x, poly[0].y);
        for (i in 1...poly.length)
            g.lineTo(poly[i].x, poly[i].y);
        g.lineTo(poly[0].x, poly[0].y);
    }

    // The reflection in the line nx * x + ny * y = c (n of length 1).
    public static function mirror(nx:Float, ny:Float, c:Float):Matrix {
        return new Matrix(1 - 2 * nx * nx, -2 * nx * ny, -2 * nx * ny, 1 - 2 * ny * ny, 2 * c * nx, 2 * c * ny);
    }
}
