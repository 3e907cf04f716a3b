#!/usr/bin/env python3
"""Turns the endpoint table's data file (the endpoint model's JSON form) into
C++ arrays that the table builds its maps from at start-up.

usage: gen_table.py <data/endpoints.json> <output .cpp>

Variants are folded the way the model's JSON form defines: a variant record
starts from its base record without host name and DNS suffix, then takes its
own fields; variants with no tag or an unknown tag are dropped.
"""
import json
import sys

FIPS = 1 << 63
DUALSTACK = 1 << 62
ENDPOINT_KEYS = ('hostname', 'protocols', 'credentialScope', 'dnsSuffix', 'signatureVersions',
                 'sslCommonName', 'deprecated')


def variant_bits(tags):
    if not tags:
        return None
    bits = 0
    for t in tags:
        low = t.lower()
        if low == 'fips':
            bits |= FIPS
        elif low == 'dualstack':
            bits |= DUALSTACK
        else:
            return None
    return bits


def endpoint_fields(obj):
    return {k: obj[k] for k in ENDPOINT_KEYS if k in obj}


def merge_in(into, other):
    for k in ('hostname', 'dnsSuffix', 'sslCommonName'):
        if other.get(k):
            into[k] = other[k]
    for k in ('protocols', 'signatureVersions'):
        if other.get(k):
            into[k] = list(other[k])
    cs = other.get('credentialScope') or {}
    for k in ('region', 'service'):
        if cs.get(k):
            into.setdefault('credentialScope', {})[k] = cs[k]
    if 'deprecated' in other:
        into['deprecated'] = other['deprecated']


def fold(obj):
    """(variant bits, endpoint) pairs of one endpointWithVariants object."""
    base = {}
    merge_in(base, endpoint_fields(obj))
    out = {0: base}
    stripped = {k: v for k, v in base.items() if k not in ('hostname', 'dnsSuffix')}
    for var in obj.get('variants', []):
        bits = variant_bits(var.get('tags', []))
        if bits is None:
            continue
        rec = {}
        merge_in(rec, stripped)
        merge_in(rec, endpoint_fields(var))
        out[bits] = rec
    return sorted(out.items())


class Out:
    def __init__(self):
        self.lists = {(): 0}
        self.list_order = [()]

    def list_index(self, items):
        key = tuple(items or ())
        if key not in self.lists:
            self.lists[key] = len(self.list_order)
            self.list_order.append(key)
        return self.lists[key]


def cstr(s):
    return json.dumps(s or '', ensure_ascii=False)


def text(s):
    s = s or ''
    return '{%s, %d}' % (cstr(s), len(s.encode('utf-8')))


def endpoint_init(out, e):
    cs = e.get('credentialScope') or {}
    dep = 0 if 'deprecated' not in e else (2 if e['deprecated'] else 1)
    return '{%s, %d, %d, %s, %s, %s, %s, %d}' % (
        text(e.get('hostname')), out.list_index(e.get('protocols')), out.list_index(e.get('signatureVersions')),
        text(cs.get('region')), text(cs.get('service')), text(e.get('dnsSuffix')), text(e.get('sslCommonName')),
        dep)


def main(src, dst):
    with open(src, encoding='utf-8') as f:
        model = json.load(f)
    out = Out()
    parts, regions, services, defaults, records = [], [], [], [], []
    for p in model['partitions']:
        pdefs = fold(p.get('defaults', {})) if 'defaults' in p else []
        d0 = len(defaults)
        for bits, e in pdefs:
            defaults.append('{%s, 0x%xull, %s}' % (text(''), bits, endpoint_init(out, e)))
        r0 = len(regions)
        for rid, r in p.get('regions', {}).items():
            regions.append('{%s, %s}' % (cstr(rid), cstr(r.get('description'))))
        s0 = len(services)
        for sid, s in p.get('services', {}).items():
            sd0 = len(defaults)
            if 'defaults' in s:
                for bits, e in fold(s['defaults']):
                    defaults.append('{%s, 0x%xull, %s}' % (text(''), bits, endpoint_init(out, e)))
            e0 = len(records)
            # Sorted by slot length, slot bytes, then variant: the order the table
            # keeps its records in, so that it appends them without searching.
            folded = sorted(((slot.encode('utf-8'), bits, slot, e) for slot, obj in s.get('endpoints', {}).items()
                             for bits, e in fold(obj)), key=lambda x: (len(x[0]), x[0], x[1]))
            for _, bits, slot, e in folded:
                records.append('{%s, 0x%xull, %s}' % (text(slot), bits, endpoint_init(out, e)))
            isreg = 0 if 'isRegionalized' not in s else (2 if s['isRegionalized'] else 1)
            services.append('{%s, %s, %d, %d, %d, %d, %d}' % (
                cstr(sid), cstr(s.get('partitionEndpoint')), isreg, sd0, len(defaults) - sd0, e0,
                len(records) - e0))
        parts.append('{%s, %s, %s, %s, %d, %d, %d, %d, %d, %d}' % (
            cstr(p['partition']), cstr(p.get('partitionName')), cstr(p.get('dnsSuffix')), cstr(p['regionRegex']),
            d0, len(pdefs), r0, len(regions) - r0, s0, len(services) - s0))
    legacy = []
    for sid, regs in model.get('legacyGlobalRegions', {}).items():
        for r in regs:
            legacy.append('{%s, %s}' % (cstr(sid), cstr(r)))

    lines = ['// Generated by gen_table.py from data/endpoints.json; do not edit.',
             '#include "kez-sdk/kez/endpoints/table_data.h"', '',
             'namespace kez::endpoints::detail {', 'namespace {']
    for i, items in enumerate(out.list_order):
        if items:
            lines.append('const char* const kList%d[] = {%s};' % (i, ', '.join(cstr(x) for x in items)))
    lines.append('}  // namespace')

    def array(ctype, name, rows):
        lines.append('const %s %s[] = {' % (ctype, name))
        lines.extend('    %s,' % r for r in rows)
        lines.append('};')
        lines.append('const size_t %sCount = %d;' % (name, len(rows)))

    array('GenList', 'kGenLists',
          ['{%s, %d}' % ('kList%d' % i if items else 'nullptr', len(items)) for i, items in enumerate(out.list_order)])
    array('GenRecord', 'kGenDefaults', defaults)
    array('GenRecord', 'kGenRecords', records)
    array('GenService', 'kGenServices', services)
    array('GenRegion', 'kGenRegions', regions)
    array('GenPartition', 'kGenPartitions', parts)
    array('GenLegacyRegion', 'kGenLegacyGlobalRegions', legacy)
    lines.append('}  // namespace kez::endpoints::detail')
    with open(dst, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
